/*
 * Checks message, input and file boxes at two levels: against a scripted service that opens no
 * window, and against the Qt service with real modal boxes. While a DialogsScript is in scope it
 * stands behind MessageDlg, InputBox, ShowMessage and Dialogs(), hands out its queued answers in
 * order and records the boxes for the assertions. The Qt tests queue a zero-delay timer before
 * opening a box, because the call blocks until something inside its event loop answers. The
 * closing tests cover the application object: ending its loop, its title, waiting events and
 * errors that escape an event handler.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "platform/rtl/SysUtils.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/QtDialogs.h"
#include "tests/support/QtApp.h"
#include "tests/support/ScriptedDialogs.h"

using namespace ui;
using testsupport::DialogCall;
using testsupport::DialogsScript;

namespace {

// A handler written the way the till's forms write them.
std::string AskAndReport() {
    // Anything but mrYes ends the handler here, so a script for the refusal needs one answer and
    // no input.
    if (MessageDlg("Confirma o cancelamento do cupom?", TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes)
        return "desistiu";
    // With an empty default, a cancelled box and an empty reason both come back as "" and lead to
    // the same warning.
    std::string motivo = InputBox("Cancelamento", "Motivo:", "");
    if (motivo.empty()) {
        MessageDlg("Informe o motivo!", TMsgDlgType::mtWarning, mbOK);
        return "sem motivo";
    }
    return "cancelado: " + motivo;
}

}  // namespace

TEST(ScriptedDialogs, HandlersSeeTheScriptedAnswersAndEveryBoxIsRecorded) {
    {
        DialogsScript dialogs;
        // Queue nothing more here: the handler stops at mrNo, and an unused answer would fail the
        // test when the script goes out of scope.
        dialogs->Answer(mrNo);
        EXPECT_EQ(AskAndReport(), "desistiu");
        ASSERT_EQ(dialogs->Calls().size(), 1u);
        const DialogCall& c = dialogs->Last();
        EXPECT_EQ(c.kind, DialogCall::kMessage);
        // The handler passes no caption; it is derived from the dialog type.
        EXPECT_EQ(c.caption, "Confirmação");
        EXPECT_EQ(c.type, TMsgDlgType::mtConfirmation);
        EXPECT_EQ(c.buttons, mbYes | mbNo);
        EXPECT_EQ(c.result, mrNo);
    }
    {
        DialogsScript dialogs;
        // Answers of different kinds share one queue, so they are written in the order the handler
        // opens its boxes.
        dialogs->Answer(mrYes).Input("cliente desistiu");
        EXPECT_EQ(AskAndReport(), "cancelado: cliente desistiu");
        EXPECT_EQ(dialogs->Texts(), (std::vector<std::string>{"Confirma o cancelamento do cupom?", "Motivo:"}));
        EXPECT_EQ(dialogs->Last().kind, DialogCall::kInput);
        EXPECT_EQ(dialogs->Last().caption, "Cancelamento");
    }
    {
        DialogsScript dialogs;
        // Three boxes open: mrYes goes to the question, the cancelled input yields "", and mrOk
        // closes the resulting warning.
        dialogs->Answer(mrYes).CancelInput().Answer(mrOk);
        EXPECT_EQ(AskAndReport(), "sem motivo");
        EXPECT_EQ(dialogs->Last().caption, "Aviso");
        EXPECT_EQ(dialogs->Last().type, TMsgDlgType::mtWarning);
    }
}

TEST(ScriptedDialogs, InputAndFileBoxesHandBackTheAnswerOnlyWhenAccepted) {
    DialogsScript dialogs;
    dialogs->Input("1234").CancelInput().CancelInput();
    std::string senha = "x";
    EXPECT_TRUE(Dialogs().InputQuery("Senha", "Senha do supervisor:", senha, true));
    EXPECT_EQ(senha, "1234");
    EXPECT_TRUE(dialogs->Last().password);
    // The record keeps the text the box opened with, not the answer: still "x" although senha is
    // now "1234".
    EXPECT_EQ(dialogs->Last().value, "x");
    std::string keep = "anterior";
    EXPECT_FALSE(Dialogs().InputQuery("Senha", "Senha:", keep, false));
    EXPECT_EQ(keep, "anterior");
    EXPECT_EQ(InputBox("Qtde", "Quantidade:", "1"), "1") << "cancelled InputBox gives the default";
}

TEST(ScriptedDialogs, FileBoxesAreRecordedWithTheirFilter) {
    DialogsScript dialogs;
    dialogs->File("/tmp/a.xml").CancelFile();
    std::string path;
    EXPECT_TRUE(Dialogs().OpenFile("Abrir XML", "XML|*.xml", path));
    EXPECT_EQ(path, "/tmp/a.xml");
    EXPECT_EQ(dialogs->Last().filter, "XML|*.xml");
    // path still holds the file chosen above, so this also shows that a cancelled box leaves the
    // caller's string alone.
    EXPECT_FALSE(Dialogs().SaveFile("Salvar", "TXT|*.txt", path));
    EXPECT_EQ(path, "/tmp/a.xml");
    EXPECT_EQ(dialogs->Last().kind, DialogCall::kSaveFile);
}

TEST(ScriptedDialogs, FailsClearlyWhenTheScriptDoesNotFit) {
    // The macro wants exactly one non-fatal failure containing the given text. The inner EXPECT_EQ
    // must therefore hold: with no answer left, the box still returns, here with mrCancel.
    EXPECT_NONFATAL_FAILURE(
        {
            DialogsScript dialogs;
            EXPECT_EQ(MessageDlg("Deseja sair?", TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel),
                      mrCancel);
        },
        "the script ran out at message box \"Confirmação\": \"Deseja sair?\" [Sim, Não, Cancelar]");
    // A message box cannot take the input answer, which stays queued. Without AllowLeftovers the
    // end-of-scope check would add a second failure, and the macro accepts only one.
    EXPECT_NONFATAL_FAILURE(
        {
            DialogsScript dialogs;
            dialogs.AllowLeftovers();
            dialogs->Input("abc");
            ShowMessage("Pronto");
        },
        "the script has an input answer next");
    // mrYes is refused because the box offers only mbOK. The refused answer still counts as used,
    // otherwise the leftover check would report a second failure.
    EXPECT_NONFATAL_FAILURE(
        {
            DialogsScript dialogs;
            dialogs->Answer(mrYes);
            MessageDlg("Erro ao gravar", TMsgDlgType::mtError, mbOK);
        },
        "is not a button of");
    // No box opens; the failure comes from the end of the script's scope, which is why the script
    // has to live inside the macro's statement.
    EXPECT_NONFATAL_FAILURE(
        {
            DialogsScript dialogs;
            dialogs->Answer(mrOk);
        },
        "1 scripted answer(s) were never asked for");
}

TEST(ScriptedDialogs, AcknowledgedMessagesLeaveTheScriptForQuestions) {
    DialogsScript dialogs;
    // OK-only boxes now take nothing from the queue, so the single mrYes is still there for the
    // question in between. All three boxes are recorded all the same.
    dialogs->AcknowledgeMessages().Answer(mrYes);
    ShowMessage("Cupom aberto");
    EXPECT_EQ(MessageDlg("Imprimir?", TMsgDlgType::mtConfirmation, mbYes | mbNo), mrYes);
    MessageDlg("Impresso", TMsgDlgType::mtInformation, mbOK);
    EXPECT_EQ(dialogs->Texts(), (std::vector<std::string>{"Cupom aberto", "Imprimir?", "Impresso"}));
}

TEST(ScriptedDialogs, ScopesRestoreThePreviousService) {
    DialogsScript outer;
    {
        DialogsScript inner;
        inner->Answer(mrOk);
        ShowMessage("dentro");
    }
    outer->Answer(mrOk);
    ShowMessage("fora");
    // The box shown under the inner script is missing here: only the innermost script answers and
    // records.
    EXPECT_EQ(outer->Texts(), std::vector<std::string>{"fora"});
}

TEST(MessageBox, FlagsGiveButtonsIconAndDefault) {
    struct Case {
        int flags;
        TMsgDlgButtons buttons;
        TMsgDlgType type;
        // Zero when no MB_DEFBUTTON flag is given. MB_DEFBUTTON2 counts by position within the
        // box's own set: mbNo for yes/no, mbCancel for retry/cancel, mbRetry for
        // abort/retry/ignore.
        int defaultButton;
        int answer;
    } cases[] = {
        {MB_OK, mbOK, TMsgDlgType::mtCustom, 0, IDOK},
        {MB_OKCANCEL | MB_ICONWARNING, mbOK | mbCancel, TMsgDlgType::mtWarning, 0, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, mbYes | mbNo, TMsgDlgType::mtConfirmation, 0, IDYES},
        {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, mbYes | mbNo, TMsgDlgType::mtConfirmation, mbNo, IDNO},
        {MB_YESNOCANCEL | MB_ICONINFORMATION, mbYes | mbNo | mbCancel, TMsgDlgType::mtInformation, 0, IDCANCEL},
        {MB_RETRYCANCEL | MB_ICONERROR | MB_DEFBUTTON2, mbRetry | mbCancel, TMsgDlgType::mtError, mbCancel, IDRETRY},
        {MB_ABORTRETRYIGNORE | MB_ICONSTOP | MB_DEFBUTTON2, mbAbort | mbRetry | mbIgnore, TMsgDlgType::mtError,
         mbRetry, IDIGNORE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        DialogsScript dialogs;
        // The expected ID is itself the scripted answer, so MessageBox has to hand it back
        // unchanged.
        dialogs->Answer(c.answer);
        EXPECT_EQ(MessageBox("Texto", "Título", c.flags), c.answer);
        EXPECT_EQ(dialogs->Last().caption, "Título");
        EXPECT_EQ(dialogs->Last().buttons, c.buttons);
        EXPECT_EQ(dialogs->Last().type, c.type);
        EXPECT_EQ(dialogs->Last().defaultButton, c.defaultButton);
    }
}

TEST(Dialogs, PortugueseCaptionsAndButtons) {
    EXPECT_EQ(MsgDlgCaption(TMsgDlgType::mtWarning), "Aviso");
    EXPECT_EQ(MsgDlgCaption(TMsgDlgType::mtError), "Erro");
    EXPECT_EQ(MsgDlgCaption(TMsgDlgType::mtInformation), "Informação");
    EXPECT_EQ(MsgDlgCaption(TMsgDlgType::mtConfirmation), "Confirmação");
    std::vector<std::string> texts;
    for (TMsgDlgBtn b : ButtonsInOrder(mbAll | mbIgnore | mbRetry | mbAbort | mbCancel | mbOK | mbNo | mbYes))
        texts.push_back(ButtonText(b));
    EXPECT_EQ(texts, (std::vector<std::string>{"Sim", "Não", "OK", "Cancelar", "Anular", "Repetir", "Ignorar",
                                               "Todos"}));
}

TEST(Dialogs, DelphiFiltersBecomeQtFilters) {
    // Input alternates name and patterns, separated by "|". Semicolons between patterns become
    // spaces and pairs are joined with ";;"; a lone "*.ini" serves as both name and pattern.
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"Arquivos XML|*.xml", "Arquivos XML (*.xml)"},
        {"Texto|*.txt;*.TXT|Todos|*.*", "Texto (*.txt *.TXT);;Todos (*.*)"},
        {"*.ini", "*.ini (*.ini)"},
    };
    for (const auto& c : cases) EXPECT_EQ(QtFileFilter(c.in), c.out) << c.in;
}

namespace {

// Presses the button with `text` of the message box that opens next.
void PressWhenShown(const QString& text, QStringList* seen) {
    // The timer fires only once an event loop runs, which is normally the one inside the modal
    // box. Both the call and the list behind seen must therefore outlast the wait.
    QTimer::singleShot(0, [text, seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // No message box is up yet: queue another try for the next pass of the loop.
        if (!box) return PressWhenShown(text, seen);
        for (QAbstractButton* b : box->buttons()) {
            // Noted before the comparison, and the loop goes on after the click, so seen ends up
            // with every button and not just those before the pressed one.
            seen->push_back(b->text());
            if (b->text() == text) b->click();
        }
    });
}

}  // namespace

TEST(QtDialogs, MessageBoxShowsPortugueseButtonsAndReturnsThePressedOne) {
    testsupport::QtApp();
    TQtDialogs dialogs;
    QStringList seen;
    PressWhenShown("Não", &seen);
    EXPECT_EQ(dialogs.MessageDlg("Confirmação", "Deseja sair?", TMsgDlgType::mtConfirmation,
                                 mbYes | mbNo | mbCancel),
              mrNo);
    // Sorting keeps the check independent of the order in which the box lists its buttons.
    seen.sort();
    EXPECT_EQ(seen, (QStringList{"Cancelar", "Não", "Sim"}));
}

TEST(QtDialogs, MessageTextBreaksLinesAtCrLfAndAtALoneCr) {
    testsupport::QtApp();
    TQtDialogs dialogs;
    const struct {
        const char* in;
        QString shown;
    } cases[] = {
        {"cupons fiscais!\rContinuar?", "cupons fiscais!\nContinuar?"},
        {"linha 1\r\nlinha 2", "linha 1\nlinha 2"},
        {"uma linha", "uma linha"},
    };
    for (const auto& c : cases) {
        QString shown;
        // Reads the text while the box is open; the box is gone once MessageDlg returns.
        QTimer::singleShot(0, [&shown] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shown = box->text();
            // Any button will do, since the result of MessageDlg is not looked at here.
            box->buttons().front()->click();
        });
        dialogs.MessageDlg("Confirmação", c.in, TMsgDlgType::mtConfirmation, mbYes | mbNo);
        EXPECT_EQ(shown, c.shown) << c.in;
    }
}

TEST(QtDialogs, InputBoxGivesTheTypedText) {
    testsupport::QtApp();
    TQtDialogs dialogs;
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->textValue(), "10");
        EXPECT_EQ(dlg->findChild<QLineEdit*>()->echoMode(), QLineEdit::Password);
        dlg->setTextValue("25");
        dlg->accept();
    });
    // One string serves both ways: "10" is the text the box opens with, and accepting replaces it
    // with "25".
    std::string value = "10";
    EXPECT_TRUE(dialogs.InputQuery("Senha", "Senha:", value, true));
    EXPECT_EQ(value, "25");
}

TEST(Application, TerminateEndsTheEventLoop) {
    testsupport::QtApp();
    {
        TApplication app;
        app.Terminate();
        EXPECT_EQ(app.Run(), 0) << "Terminate before Run: Run returns at once";
    }
    TApplication app;
    bool ran = false;
    // This can run only from inside Run, so ran proves that the loop turned before Terminate ended
    // it.
    QTimer::singleShot(0, [&] {
        ran = true;
        app.Terminate();
    });
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(app.Terminated());
}

TEST(Application, ShowMessageIsTitledWithTheApplicationTitle) {
    testsupport::QtApp().SetTitle("Emissor de Documento Fiscal");
    EXPECT_EQ(ApplicationTitle(), "Emissor de Documento Fiscal");
    DialogsScript dialogs;
    dialogs->Answer(mrOk);
    ShowMessage("Olá");
    // ShowMessage takes neither caption nor type, so the title stands in where MessageDlg would
    // derive a caption from its type.
    EXPECT_EQ(dialogs->Last().caption, "Emissor de Documento Fiscal");
    EXPECT_EQ(dialogs->Last().type, TMsgDlgType::mtCustom);
}

TEST(Application, ProcessMessagesRunsWhatIsWaiting) {
    TApplication& app = testsupport::QtApp();
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    app.ProcessMessages();
    EXPECT_TRUE(ran);
}

namespace {
// A window object whose handler fails the way a till command can.
class FalhaNoEvento : public QObject {
public:
    // Selects the exception: EAbort when true, an ordinary error with a message when false.
    bool abortar = false;
    int eventos = 0;
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        // Counted before the throw, so a test can tell a silent abort from an event that was never
        // delivered.
        ++eventos;
        if (abortar) throw rtl::EAbort();
        throw rtl::Exception("Não foi possível gravar o arquivo");
    }
};
}  // namespace

// An error escaping a handler is shown and the event loop goes on; an abort is silent.
TEST(Aplicacao, ErroQueEscapaDeUmEventoEMostradoEOProgramaSegue) {
    testsupport::QtApp();
    DialogsScript dialogs;
    // The error box has only to be acknowledged, so no answer is queued for it.
    dialogs->AcknowledgeMessages();
    FalhaNoEvento alvo;
    // postEvent takes ownership of the event and delivers nothing yet; the handler throws later,
    // inside ProcessMessages.
    QCoreApplication::postEvent(&alvo, new QEvent(QEvent::User));
    EXPECT_NO_THROW(ProcessMessages());
    EXPECT_EQ(alvo.eventos, 1);
    ASSERT_EQ(dialogs->Texts(), (std::vector<std::string>{"Não foi possível gravar o arquivo"}));
    EXPECT_EQ(dialogs->Last().type, TMsgDlgType::mtError);
    alvo.abortar = true;
    QCoreApplication::postEvent(&alvo, new QEvent(QEvent::User));
    EXPECT_NO_THROW(ProcessMessages());
    EXPECT_EQ(alvo.eventos, 2);
    // Still the one box from the first error: the abort was delivered but showed nothing.
    EXPECT_EQ(dialogs->Calls().size(), 1u);
}
