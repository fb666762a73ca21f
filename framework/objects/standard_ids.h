#pragma once
// The framework's standard command, string and control-bar ids. Menus, the
// toolbar and the string table name standard commands by these ids, and the
// framework's own handlers and bars find them by the same numbers.

#include "framework/objects/types.h"

// No id: a separator in a toolbar or an indicator list, the message pane of a
// status bar.
inline constexpr UINT ID_SEPARATOR = 0;

// A dialog control that nothing refers to.
inline constexpr int IDC_STATIC = -1;

// Strings the framework itself loads.
inline constexpr UINT AFX_IDS_APP_TITLE = 0xE000;    // 57344, the application's name
inline constexpr UINT AFX_IDS_IDLEMESSAGE = 0xE001;  // 57345, the status bar's idle text

// File commands.
inline constexpr UINT ID_FILE_NEW = 0xE100;      // 57600
inline constexpr UINT ID_FILE_OPEN = 0xE101;     // 57601
inline constexpr UINT ID_FILE_CLOSE = 0xE102;    // 57602
inline constexpr UINT ID_FILE_SAVE = 0xE103;     // 57603
inline constexpr UINT ID_FILE_SAVE_AS = 0xE104;  // 57604
inline constexpr UINT ID_FILE_PRINT = 0xE107;    // 57607

// The recent-file entries: a contiguous block of sixteen ids.
inline constexpr UINT ID_FILE_MRU_FILE1 = 0xE110;  // 57616
inline constexpr UINT ID_FILE_MRU_FILE2 = 0xE111;
inline constexpr UINT ID_FILE_MRU_FILE3 = 0xE112;
inline constexpr UINT ID_FILE_MRU_FILE4 = 0xE113;
inline constexpr UINT ID_FILE_MRU_FILE5 = 0xE114;
inline constexpr UINT ID_FILE_MRU_FILE6 = 0xE115;
inline constexpr UINT ID_FILE_MRU_FILE7 = 0xE116;
inline constexpr UINT ID_FILE_MRU_FILE8 = 0xE117;
inline constexpr UINT ID_FILE_MRU_FILE9 = 0xE118;
inline constexpr UINT ID_FILE_MRU_FILE10 = 0xE119;
inline constexpr UINT ID_FILE_MRU_FILE11 = 0xE11A;
inline constexpr UINT ID_FILE_MRU_FILE12 = 0xE11B;
inline constexpr UINT ID_FILE_MRU_FILE13 = 0xE11C;
inline constexpr UINT ID_FILE_MRU_FILE14 = 0xE11D;
inline constexpr UINT ID_FILE_MRU_FILE15 = 0xE11E;
inline constexpr UINT ID_FILE_MRU_FILE16 = 0xE11F;  // 57631
inline constexpr UINT ID_FILE_MRU_FIRST = ID_FILE_MRU_FILE1;
inline constexpr UINT ID_FILE_MRU_LAST = ID_FILE_MRU_FILE16;

// Edit commands.
inline constexpr UINT ID_EDIT_CLEAR = 0xE120;       // 57632
inline constexpr UINT ID_EDIT_CLEAR_ALL = 0xE121;   // 57633
inline constexpr UINT ID_EDIT_COPY = 0xE122;        // 57634
inline constexpr UINT ID_EDIT_CUT = 0xE123;         // 57635
inline constexpr UINT ID_EDIT_FIND = 0xE124;        // 57636
inline constexpr UINT ID_EDIT_PASTE = 0xE125;       // 57637
inline constexpr UINT ID_EDIT_REPEAT = 0xE128;      // 57640
inline constexpr UINT ID_EDIT_REPLACE = 0xE129;     // 57641
inline constexpr UINT ID_EDIT_SELECT_ALL = 0xE12A;  // 57642
inline constexpr UINT ID_EDIT_UNDO = 0xE12B;        // 57643
inline constexpr UINT ID_EDIT_REDO = 0xE12C;        // 57644

// Window commands.
inline constexpr UINT ID_WINDOW_NEW = 0xE130;        // 57648
inline constexpr UINT ID_WINDOW_ARRANGE = 0xE131;    // 57649
inline constexpr UINT ID_WINDOW_CASCADE = 0xE132;    // 57650
inline constexpr UINT ID_WINDOW_TILE_HORZ = 0xE133;  // 57651
inline constexpr UINT ID_WINDOW_TILE_VERT = 0xE134;  // 57652
inline constexpr UINT ID_WINDOW_SPLIT = 0xE135;      // 57653

// Application commands.
inline constexpr UINT ID_APP_ABOUT = 0xE140;  // 57664
inline constexpr UINT ID_APP_EXIT = 0xE141;   // 57665

// Pane switching.
inline constexpr UINT ID_NEXT_PANE = 0xE150;  // 57680
inline constexpr UINT ID_PREV_PANE = 0xE151;  // 57681

// Status-bar indicators; each id is also the string the pane shows.
inline constexpr UINT ID_INDICATOR_EXT = 0xE700;   // 59136
inline constexpr UINT ID_INDICATOR_CAPS = 0xE701;  // 59137
inline constexpr UINT ID_INDICATOR_NUM = 0xE702;   // 59138
inline constexpr UINT ID_INDICATOR_SCRL = 0xE703;  // 59139
inline constexpr UINT ID_INDICATOR_OVR = 0xE704;   // 59140
inline constexpr UINT ID_INDICATOR_REC = 0xE705;   // 59141

// View toggles. Their ids equal the child ids of the bars they show and hide,
// which is how the framework's handlers find the bars.
inline constexpr UINT ID_VIEW_TOOLBAR = 0xE800;     // 59392
inline constexpr UINT ID_VIEW_STATUS_BAR = 0xE801;  // 59393

// Child ids of the control bars.
inline constexpr UINT AFX_IDW_TOOLBAR = 0xE800;     // 59392
inline constexpr UINT AFX_IDW_STATUS_BAR = 0xE801;  // 59393

// Prompts of the system-menu commands, shown while such an item is highlighted.
inline constexpr UINT AFX_IDS_SCSIZE = 0xEF00;        // 61184
inline constexpr UINT AFX_IDS_SCMOVE = 0xEF01;        // 61185
inline constexpr UINT AFX_IDS_SCMINIMIZE = 0xEF02;    // 61186
inline constexpr UINT AFX_IDS_SCMAXIMIZE = 0xEF03;    // 61187
inline constexpr UINT AFX_IDS_SCNEXTWINDOW = 0xEF04;  // 61188
inline constexpr UINT AFX_IDS_SCPREVWINDOW = 0xEF05;  // 61189
inline constexpr UINT AFX_IDS_SCCLOSE = 0xEF06;       // 61190
inline constexpr UINT AFX_IDS_SCRESTORE = 0xEF12;     // 61202
inline constexpr UINT AFX_IDS_SCTASKLIST = 0xEF13;    // 61203
inline constexpr UINT AFX_IDS_MDICHILD = 0xEF1F;      // 61215, an entry of the open-windows list
