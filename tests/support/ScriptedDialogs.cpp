/*
 * Answers the program's dialog boxes from a script instead of a user. A test queues steps in the
 * order the boxes will come; each box fills in a DialogCall, takes the front step through Take and
 * is recorded in FCalls, answered or not. A box that finds no step, or one of another kind, fails
 * the test and goes on as if cancelled, so that the program under test can return. DialogsScript
 * installs such an object for its own lifetime and puts the previous dialogs back.
 */
#include "tests/support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include "platform/ui/QtDialogs.h"

namespace testsupport {

namespace {
const char* KindName(DialogCall::Kind kind) {
    switch (kind) {
        case DialogCall::kMessage: return "message box";
        case DialogCall::kInput: return "input box";
        case DialogCall::kOpenFile: return "open-file box";
        case DialogCall::kSaveFile: return "save-file box";
        case DialogCall::kChoice: return "choice box";
    }
    return "box";
}
const char* StepName(DialogCall::Kind kind) {
    switch (kind) {
        case DialogCall::kMessage: return "a message answer";
        case DialogCall::kInput: return "an input answer";
        case DialogCall::kChoice: return "a choice answer";
        // Open and save boxes share one kind of step, so both are named alike here.
        default: return "a file answer";
    }
}
}  // namespace

std::string DescribeCall(const DialogCall& call) {
    std::string s = std::string(KindName(call.kind)) + " \"" + call.caption + "\": \"" + call.text + "\"";
    if (call.kind == DialogCall::kMessage) {
        s += " [";
        bool first = true;
        for (ui::TMsgDlgBtn b : ui::ButtonsInOrder(call.buttons)) {
            if (!first) s += ", ";
            s += ui::ButtonText(b);
            first = false;
        }
        s += "]";
    }
    return s;
}

ScriptedDialogs& ScriptedDialogs::Choose(int row) {
    // A step carries a single text value, so the row, counted from 0, travels as text and
    // SelectItem turns it back into a number.
    FScript.push_back({DialogCall::kChoice, ui::mrOk, std::to_string(row)});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::CancelChoice() {
    FScript.push_back({DialogCall::kChoice, ui::mrCancel, {}});
    return *this;
}

bool ScriptedDialogs::SelectItem(const std::string& caption, const std::string& text,
                                 const std::vector<std::string>& columns,
                                 const std::vector<std::vector<std::string>>& rows, int& index) {
    DialogCall call;
    call.kind = DialogCall::kChoice;
    call.caption = caption;
    call.text = text;
    call.columns = columns;
    call.rows = rows;
    Step step;
    // Take comes first, as `step` is filled only when it succeeds.
    bool ok = Take(call, DialogCall::kChoice, step) && step.result == ui::mrOk;
    if (ok) {
        const int row = std::stoi(step.value);
        // With three rows only 0 to 2 are valid. Another row fails the test and cancels the box,
        // and `index` keeps the caller's value.
        if (row < 0 || row >= static_cast<int>(rows.size())) {
            ADD_FAILURE() << "scripted dialogs: row " << row << " is not in " << DescribeCall(call);
            ok = false;
        } else {
            index = row;
            call.answer = step.value;
        }
    }
    call.result = ok ? ui::mrOk : ui::mrCancel;
    FCalls.push_back(call);
    return ok;
}

ScriptedDialogs& ScriptedDialogs::Answer(int modalResult) {
    FScript.push_back({DialogCall::kMessage, modalResult, {}});
    return *this;
}
ScriptedDialogs& ScriptedDialogs::Input(const std::string& value) {
    FScript.push_back({DialogCall::kInput, ui::mrOk, value});
    return *this;
}
ScriptedDialogs& ScriptedDialogs::CancelInput() {
    FScript.push_back({DialogCall::kInput, ui::mrCancel, {}});
    return *this;
}
ScriptedDialogs& ScriptedDialogs::File(const std::string& path) {
    // The step is queued as kOpenFile for save boxes too; Take maps them to it.
    FScript.push_back({DialogCall::kOpenFile, ui::mrOk, path});
    return *this;
}
ScriptedDialogs& ScriptedDialogs::CancelFile() {
    FScript.push_back({DialogCall::kOpenFile, ui::mrCancel, {}});
    return *this;
}
ScriptedDialogs& ScriptedDialogs::AcknowledgeMessages(bool on) {
    // Touches only message boxes that offer nothing but OK; the others still need a scripted
    // answer.
    FAcknowledge = on;
    return *this;
}

std::vector<std::string> ScriptedDialogs::Texts() const {
    std::vector<std::string> texts;
    for (const DialogCall& c : FCalls) texts.push_back(c.text);
    return texts;
}

const DialogCall& ScriptedDialogs::Last() const {
    // Static, so the returned reference stays valid: ADD_FAILURE does not stop the test, and the
    // caller goes on to read it.
    static const DialogCall none;
    if (FCalls.empty()) {
        ADD_FAILURE() << "scripted dialogs: no box was shown";
        return none;
    }
    return FCalls.back();
}

void ScriptedDialogs::Clear() {
    // Answers not yet asked for go along with the recorded calls; the FAcknowledge setting stays.
    FCalls.clear();
    FScript.clear();
}

bool ScriptedDialogs::Take(DialogCall& call, DialogCall::Kind kind, Step& step) {
    // A save box looks for a kOpenFile step, the only kind File and CancelFile queue.
    const DialogCall::Kind wanted = kind == DialogCall::kSaveFile ? DialogCall::kOpenFile : kind;
    if (FScript.empty()) {
        ADD_FAILURE() << "scripted dialogs: the script ran out at " << DescribeCall(call);
        return false;
    }
    // On a mismatch the step stays at the front of the script, so a later box of its kind can
    // still take it.
    if (FScript.front().kind != wanted) {
        ADD_FAILURE() << "scripted dialogs: the script has " << StepName(FScript.front().kind)
                      << " next, but the program showed " << DescribeCall(call);
        return false;
    }
    step = FScript.front();
    FScript.pop_front();
    return true;
}

int ScriptedDialogs::MessageDlg(const std::string& caption, const std::string& text, ui::TMsgDlgType type,
                                ui::TMsgDlgButtons buttons) {
    // A box shown without a default button is recorded with 0 in that place.
    return MessageDlgDefault(caption, text, type, buttons, static_cast<ui::TMsgDlgBtn>(0));
}

int ScriptedDialogs::MessageDlgDefault(const std::string& caption, const std::string& text,
                                       ui::TMsgDlgType type, ui::TMsgDlgButtons buttons,
                                       ui::TMsgDlgBtn defaultButton) {
    DialogCall call;
    call.kind = DialogCall::kMessage;
    call.caption = caption;
    call.text = text;
    call.type = type;
    call.buttons = buttons;
    call.defaultButton = defaultButton;
    const std::vector<ui::TMsgDlgBtn> shown = ui::ButtonsInOrder(buttons);
    // Answered without using up a step, but still recorded, so Texts and Last show these boxes as
    // well. A box with no buttons counts as one with OK alone.
    if (FAcknowledge && (shown.empty() || (shown.size() == 1 && shown[0] == ui::mbOK))) {
        call.result = ui::mrOk;
        FCalls.push_back(call);
        return call.result;
    }
    Step step;
    if (!Take(call, DialogCall::kMessage, step)) {
        // With no usable step the box closes with the result EscapeResult gives for its buttons.
        call.result = ui::EscapeResult(buttons);
        FCalls.push_back(call);
        return call.result;
    }
    // A box without buttons takes only mrOk; otherwise the answer must be the result of one of the
    // buttons shown. A wrong answer fails the test but is still returned to the program.
    bool offered = shown.empty() && step.result == ui::mrOk;
    for (ui::TMsgDlgBtn b : shown) offered = offered || ui::ButtonResult(b) == step.result;
    if (!offered)
        ADD_FAILURE() << "scripted dialogs: answer " << step.result << " is not a button of "
                      << DescribeCall(call);
    call.result = step.result;
    FCalls.push_back(call);
    return call.result;
}

bool ScriptedDialogs::InputQuery(const std::string& caption, const std::string& prompt, std::string& value,
                                 bool password) {
    DialogCall call;
    call.kind = DialogCall::kInput;
    call.caption = caption;
    call.text = prompt;
    call.password = password;
    // The text the box opened with is kept apart from the reply: `value` holds the first, `answer`
    // the second.
    call.value = value;
    Step step;
    const bool ok = Take(call, DialogCall::kInput, step) && step.result == ui::mrOk;
    call.result = ok ? ui::mrOk : ui::mrCancel;
    // On cancel the caller's `value` is left as it was, and `answer` stays unset in the record.
    if (ok) {
        call.answer = step.value;
        value = step.value;
    }
    FCalls.push_back(call);
    return ok;
}

bool ScriptedDialogs::FileBox(DialogCall::Kind kind, const std::string& caption, const std::string& filter,
                              std::string& path) {
    DialogCall call;
    // The real kind is recorded, so a test can tell a save box from an open box although their
    // steps are the same.
    call.kind = kind;
    call.caption = caption;
    call.filter = filter;
    call.value = path;
    Step step;
    // As in InputQuery, the caller's `path` changes only when the step is an accepted one.
    const bool ok = Take(call, kind, step) && step.result == ui::mrOk;
    call.result = ok ? ui::mrOk : ui::mrCancel;
    if (ok) {
        call.answer = step.value;
        path = step.value;
    }
    FCalls.push_back(call);
    return ok;
}

bool ScriptedDialogs::OpenFile(const std::string& caption, const std::string& filter, std::string& path) {
    return FileBox(DialogCall::kOpenFile, caption, filter, path);
}

bool ScriptedDialogs::SaveFile(const std::string& caption, const std::string& filter, std::string& path) {
    return FileBox(DialogCall::kSaveFile, caption, filter, path);
}

DialogsScript::DialogsScript() {
    auto dialogs = std::make_unique<ScriptedDialogs>();
    // Ownership passes to the ui layer on the next line, so a plain pointer is kept to reach the
    // script while it is installed.
    FDialogs = dialogs.get();
    FPrevious = ui::SetDialogs(std::move(dialogs));
}

DialogsScript::~DialogsScript() {
    // Checked before the previous dialogs go back, because the scripted object may not outlive
    // that exchange. A step left over means that a box the test expected was not shown.
    if (!FAllowLeftovers && FDialogs->Pending() > 0)
        ADD_FAILURE() << "scripted dialogs: " << FDialogs->Pending()
                      << " scripted answer(s) were never asked for";
    ui::SetDialogs(std::move(FPrevious));
}

}  // namespace testsupport
