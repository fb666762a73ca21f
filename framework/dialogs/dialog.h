#pragma once
// Dialog boxes made from dialog templates.

#include "framework/windows/wnd.h"

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Shows the dialog and waits until it is closed. Returns the id of the
    // button that ended it (IDOK, ...), IDCANCEL when it was closed otherwise,
    // -1 when the template is missing.
    virtual int DoModal();
    void EndDialog(int nResult);

protected:
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

private:
    QWidget* CreateWidget(QWidget* pParent) override;
};
