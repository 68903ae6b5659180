#pragma once
// Dialogs for tests: every box is recorded and answered from a script.
//
//   testsupport::DialogsScript dialogs;        // installed until the end of the scope
//   dialogs->Answer(ui::mrYes).Input("12,50");
//   RunTheHandler();
//   EXPECT_EQ(dialogs->Texts(), (std::vector<std::string>{"Confirma?", "Valor:"}));
//
// A box with no scripted answer, or an answer of the wrong kind, fails the test
// with the box's caption and text. Answers left over at the end of the scope
// fail it too.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Dialogs.h"

namespace testsupport {

struct DialogCall {
    enum Kind { kMessage, kInput, kOpenFile, kSaveFile, kChoice };
    Kind kind = kMessage;
    std::string caption;
    std::string text;  // message text, input prompt
    ui::TMsgDlgType type = ui::TMsgDlgType::mtCustom;
    ui::TMsgDlgButtons buttons = 0;
    int defaultButton = 0;  // 0: the usual one
    bool password = false;
    std::string value;   // the input's default value, the file box's starting path
    std::string filter;  // file boxes
    int result = ui::mrNone;  // what the script answered (input and file boxes: mrOk or mrCancel)
    std::string answer;       // text or path answered
    std::vector<std::string> columns;             // choice boxes
    std::vector<std::vector<std::string>> rows;   // choice boxes
};

class ScriptedDialogs : public ui::IDialogs {
public:
    // Message boxes: the button pressed (a ui::TModalResult, which must be one of the box's buttons).
    ScriptedDialogs& Answer(int modalResult);
    // Input boxes: the text typed and OK, or Cancel.
    ScriptedDialogs& Input(const std::string& value);
    ScriptedDialogs& CancelInput();
    // File boxes (open or save): the path chosen, or Cancel.
    ScriptedDialogs& File(const std::string& path);
    ScriptedDialogs& CancelFile();
    // Choice boxes: the row chosen (from 0), or nothing chosen.
    ScriptedDialogs& Choose(int row);
    ScriptedDialogs& CancelChoice();
    // Boxes whose one button is OK are answered OK without using the script (off by default).
    ScriptedDialogs& AcknowledgeMessages(bool on = true);

    const std::vector<DialogCall>& Calls() const { return FCalls; }
    std::vector<std::string> Texts() const;  // text of every box, in order
    const DialogCall& Last() const;          // fails the test (and returns an empty call) when none
    size_t Pending() const { return FScript.size(); }
    void Clear();  // forgets the calls and the script

    int MessageDlg(const std::string& caption, const std::string& text, ui::TMsgDlgType type,
                   ui::TMsgDlgButtons buttons) override;
    int MessageDlgDefault(const std::string& caption, const std::string& text, ui::TMsgDlgType type,
                          ui::TMsgDlgButtons buttons, ui::TMsgDlgBtn defaultButton) override;
    bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value,
                    bool password) override;
    bool OpenFile(const std::string& caption, const std::string& filter, std::string& path) override;
    bool SaveFile(const std::string& caption, const std::string& filter, std::string& path) override;
    bool SelectItem(const std::string& caption, const std::string& text, const std::vector<std::string>& columns,
                    const std::vector<std::vector<std::string>>& rows, int& index) override;

private:
    struct Step {
        DialogCall::Kind kind;  // kOpenFile stands for both file boxes
        int result;
        std::string value;
    };
    bool Take(DialogCall& call, DialogCall::Kind kind, Step& step);
    bool FileBox(DialogCall::Kind kind, const std::string& caption, const std::string& filter,
                 std::string& path);
    std::deque<Step> FScript;
    std::vector<DialogCall> FCalls;
    bool FAcknowledge = false;
};

// Installs a fresh ScriptedDialogs as ui::Dialogs() for its scope and puts the
// previous service back afterwards.
class DialogsScript {
public:
    DialogsScript();
    ~DialogsScript();
    DialogsScript(const DialogsScript&) = delete;
    DialogsScript& operator=(const DialogsScript&) = delete;
    ScriptedDialogs* operator->() const { return FDialogs; }
    ScriptedDialogs& operator*() const { return *FDialogs; }
    // Leftover answers are not a failure (for tests that stop early on purpose).
    void AllowLeftovers() { FAllowLeftovers = true; }

private:
    ScriptedDialogs* FDialogs;
    std::unique_ptr<ui::IDialogs> FPrevious;
    bool FAllowLeftovers = false;
};

// Text of a box kind for failure messages ("mensagem", "entrada", ...).
std::string DescribeCall(const DialogCall& call);

}  // namespace testsupport
