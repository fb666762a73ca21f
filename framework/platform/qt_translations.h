#pragma once
// Qt's own texts (the standard buttons Yes, No, Cancel; the file dialogs) in
// the user's language, from Qt's translations (Debian: qt6-translations-l10n).
// The program's own texts come from its resources and are not translated.
// Not for program code.

namespace framework {

// Loads Qt's catalogue for the user's languages, if one is installed, into
// the running application. Returns whether one was loaded. Idempotent.
bool InstallQtTranslations();

}  // namespace framework
