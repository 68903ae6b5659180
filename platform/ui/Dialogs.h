#pragma once
// The one service for message boxes, confirmations and input boxes. The
// program installs a Qt implementation; tests install a scripted one.
#include <memory>
#include <string>
#include <vector>

namespace ui {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8, mbAbort = 16, mbRetry = 32, mbIgnore = 64, mbAll = 128 };
using TMsgDlgButtons = int;  // or-ed TMsgDlgBtn
// Results, as the runtime's modal results.
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7, mrAll = 8 };

class IDialogs {
public:
    virtual ~IDialogs();
    // A message box with a caption, a text, an icon and buttons; returns the button pressed.
    virtual int MessageDlg(const std::string& caption, const std::string& text, TMsgDlgType type,
                           TMsgDlgButtons buttons) = 0;
    // As MessageDlg, naming the button that Enter presses; by default the choice is left to MessageDlg.
    virtual int MessageDlgDefault(const std::string& caption, const std::string& text, TMsgDlgType type,
                                  TMsgDlgButtons buttons, TMsgDlgBtn defaultButton);
    // An input box; false when cancelled. `value` holds the default and receives the answer.
    virtual bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value,
                            bool password) = 0;
    // An open-file box; false when cancelled.
    virtual bool OpenFile(const std::string& caption, const std::string& filter, std::string& path) = 0;
    // A save-file box; false when cancelled.
    virtual bool SaveFile(const std::string& caption, const std::string& filter, std::string& path) = 0;
    // A list of rows under column titles to choose one row from; false when nothing was chosen,
    // else `index` is the row chosen. By default nothing is chosen.
    virtual bool SelectItem(const std::string& caption, const std::string& text,
                            const std::vector<std::string>& columns,
                            const std::vector<std::vector<std::string>>& rows, int& index);
};

// The installed service (a Qt one by default once the application exists).
IDialogs& Dialogs();
// Installs another service (tests); returns the previous one.
std::unique_ptr<IDialogs> SetDialogs(std::unique_ptr<IDialogs> dialogs);

// Shortcuts in the runtime's names.
void ShowMessage(const std::string& text);
int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons);
// The Windows MessageBox form: caption, text, flags MB_* below; returns ID* values.
enum { MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
       MB_RETRYCANCEL = 0x5, MB_ICONERROR = 0x10, MB_ICONSTOP = 0x10, MB_ICONQUESTION = 0x20,
       MB_ICONWARNING = 0x30, MB_ICONEXCLAMATION = 0x30, MB_ICONINFORMATION = 0x40, MB_DEFBUTTON2 = 0x100 };
enum { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };
int MessageBox(const std::string& text, const std::string& caption, int flags);
std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& def);
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value);

// Caption of a message box of the given kind ("Aviso", "Erro", "Informação",
// "Confirmação"; the application title for mtCustom).
std::string MsgDlgCaption(TMsgDlgType type);
// Portuguese text of a button ("Sim", "Não", "OK", "Cancelar", ...).
std::string ButtonText(TMsgDlgBtn button);
// The buttons of a set in the order they are shown.
std::vector<TMsgDlgBtn> ButtonsInOrder(TMsgDlgButtons buttons);
// The modal result of a button (mbYes gives mrYes, ...).
int ButtonResult(TMsgDlgBtn button);

}  // namespace ui
