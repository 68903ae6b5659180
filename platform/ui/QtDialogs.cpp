/*
 * Shows message, text input, file and list boxes with Qt widgets and turns their outcome into
 * results and strings free of Qt types. Each box is built on the stack, run modally with exec and
 * read before it is destroyed. Without a QApplication no box can appear: a message goes to the
 * standard error and is answered as if Escape had been pressed, and the other boxes report false.
 * The arguments that carry a value back are written only after the user accepts, so a cancelled
 * box leaves them as they were.
 */
#include "platform/ui/QtDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <cstdio>

namespace ui {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Windows texts end lines with CR LF or a lone CR; Qt wants LF alone.
QString Lines(const std::string& s) {
    QString q = Q(s);
    // The pair is replaced before the lone CR, or each CR LF would become two line breaks:
    // "a\r\nb\rc" gives three lines.
    q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    q.replace(QChar('\r'), QChar('\n'));
    return q;
}

// Widgets need a QApplication. The cast yields null both when there is no application object and
// when it is a plain QCoreApplication.
bool CanShow() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

// The window that was active before a box gets the focus back once the box closes,
// also where no window manager gives it back.
class TVoltaJanela {
public:
    // Takes the active window at construction, so it must be created before exec, while the box is
    // not yet active. The QPointer turns null if that window is destroyed meanwhile.
    TVoltaJanela() : FJanela(QApplication::activeWindow()) {}
    ~TVoltaJanela() {
        if (FJanela && FJanela->isVisible()) FJanela->activateWindow();
    }
    TVoltaJanela(const TVoltaJanela&) = delete;
    TVoltaJanela& operator=(const TVoltaJanela&) = delete;

private:
    QPointer<QWidget> FJanela;
};

// The role guides where Qt places the button. It does not decide the result, which is found from
// the clicked button itself.
QMessageBox::ButtonRole Role(TMsgDlgBtn b) {
    switch (b) {
        case mbYes: return QMessageBox::YesRole;
        case mbNo: return QMessageBox::NoRole;
        case mbOK: return QMessageBox::AcceptRole;
        case mbCancel: return QMessageBox::RejectRole;
        case mbAbort: return QMessageBox::RejectRole;
        case mbRetry: return QMessageBox::AcceptRole;
        case mbIgnore: return QMessageBox::AcceptRole;
        case mbAll: return QMessageBox::YesRole;
    }
    return QMessageBox::ActionRole;
}

QMessageBox::Icon Icon(TMsgDlgType type) {
    switch (type) {
        case TMsgDlgType::mtWarning: return QMessageBox::Warning;
        case TMsgDlgType::mtError: return QMessageBox::Critical;
        case TMsgDlgType::mtInformation: return QMessageBox::Information;
        case TMsgDlgType::mtConfirmation: return QMessageBox::Question;
        case TMsgDlgType::mtCustom: break;
    }
    return QMessageBox::NoIcon;
}

// The first OK or Yes in display order, else the first button. The list must not be empty.
TMsgDlgBtn UsualDefault(const std::vector<TMsgDlgBtn>& buttons) {
    for (TMsgDlgBtn b : buttons)
        if (b == mbOK || b == mbYes) return b;
    return buttons.front();
}

}  // namespace

// The answer when a box is dismissed without a choice: Cancel if offered, else No, else the first
// button in order. Yes with No therefore gives mrNo, and a set with no buttons gives mrOk.
int EscapeResult(TMsgDlgButtons buttons) {
    if (buttons & mbCancel) return mrCancel;
    if (buttons & mbNo) return mrNo;
    const std::vector<TMsgDlgBtn> order = ButtonsInOrder(buttons);
    return order.empty() ? mrOk : ButtonResult(order.front());
}

int TQtDialogs::MessageDlg(const std::string& caption, const std::string& text, TMsgDlgType type,
                           TMsgDlgButtons buttons) {
    std::vector<TMsgDlgBtn> order = ButtonsInOrder(buttons);
    // mbOK for an empty set matches the single OK button that MessageDlgDefault puts in its place.
    return MessageDlgDefault(caption, text, type, buttons, order.empty() ? mbOK : UsualDefault(order));
}

int TQtDialogs::MessageDlgDefault(const std::string& caption, const std::string& text, TMsgDlgType type,
                                  TMsgDlgButtons buttons, TMsgDlgBtn defaultButton) {
    // Done before the display test, so that the answer without a display also follows the OK
    // button.
    if (ButtonsInOrder(buttons).empty()) buttons = mbOK;
    if (!CanShow()) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        return EscapeResult(buttons);
    }
    QMessageBox box;
    box.setWindowTitle(Q(caption));
    // Keeps Qt from guessing at rich text, so a message with tags in it is shown as written.
    box.setTextFormat(Qt::PlainText);
    box.setText(Lines(text));
    box.setIcon(Icon(type));
    QAbstractButton* escape = nullptr;
    std::vector<std::pair<QAbstractButton*, TMsgDlgBtn>> made;
    for (TMsgDlgBtn b : ButtonsInOrder(buttons)) {
        QPushButton* button = box.addButton(Q(ButtonText(b)), Role(b));
        made.emplace_back(button, b);
        if (b == defaultButton) box.setDefaultButton(button);
        // Buttons are compared by result, so Escape and the window's close button give the same
        // answer as EscapeResult.
        if (ButtonResult(b) == EscapeResult(buttons)) escape = button;
    }
    box.setEscapeButton(escape);
    TVoltaJanela volta;
    box.exec();
    // With custom buttons the return value of exec does not name the choice, so the clicked button
    // is looked up among those made.
    for (const auto& [button, b] : made)
        if (box.clickedButton() == button) return ButtonResult(b);
    return EscapeResult(buttons);
}

bool TQtDialogs::InputQuery(const std::string& caption, const std::string& prompt, std::string& value,
                            bool password) {
    if (!CanShow()) return false;
    QInputDialog dlg;
    dlg.setWindowTitle(Q(caption));
    dlg.setLabelText(Lines(prompt));
    dlg.setTextValue(Q(value));
    dlg.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    dlg.setOkButtonText("OK");
    dlg.setCancelButtonText("Cancelar");
    // Wide enough for its title as the window's bar shows it (bold, followed by the program's
    // name, beside the bar's icon and buttons), within the screen: the box's own text is short
    // and would leave the title cut to a few letters.
    QFont negrito = dlg.font();
    negrito.setBold(true);
    QString barra = dlg.windowTitle();
    if (!QGuiApplication::applicationDisplayName().isEmpty())
        barra += QStringLiteral(" \u2014 ") + QGuiApplication::applicationDisplayName();
    int largura = QFontMetrics(negrito).horizontalAdvance(barra) + 120;
    // A bar needing 420 pixels stays at 420 on a wide screen but is cut to 400 where only 400 are
    // available.
    if (QScreen* tela = QGuiApplication::primaryScreen()) largura = std::min(largura, tela->availableGeometry().width());
    dlg.adjustSize();  // its layout made, before the width is set
    dlg.setMinimumWidth(largura);
    // The layout may already want more than the title does, and the larger width wins.
    dlg.resize(std::max(largura, dlg.width()), dlg.height());
    TVoltaJanela volta;
    // Cancelling leaves value untouched. An empty text that is accepted still returns true.
    if (dlg.exec() != QDialog::Accepted) return false;
    value = dlg.textValue().toStdString();
    return true;
}

std::string QtFileFilter(const std::string& filter) {
    if (filter.empty()) return {};
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        auto bar = filter.find('|', start);
        // The last part has no bar after it and runs to the end, so a filter without bars still
        // yields one part.
        parts.push_back(filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    std::string result;
    for (size_t i = 0; i < parts.size(); i += 2) {
        // A description left without masks serves as its own mask: "*.txt" alone becomes "*.txt
        // (*.txt)".
        std::string masks = i + 1 < parts.size() ? parts[i + 1] : parts[i];
        for (char& c : masks)
            if (c == ';') c = ' ';
        if (!result.empty()) result += ";;";
        result += parts[i] + " (" + masks + ")";
    }
    return result;
}

namespace {
bool FileBox(bool save, const std::string& caption, const std::string& filter, std::string& path) {
    if (!CanShow()) return false;
    QFileDialog dlg(nullptr, Q(caption));
    // Qt's own dialog is used because a native one may ignore the label texts set below.
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving accepts a name that does not exist yet, while opening insists on an existing file.
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!filter.empty()) dlg.setNameFilter(Q(QtFileFilter(filter)));
    dlg.setLabelText(QFileDialog::Accept, save ? "Salvar" : "Abrir");
    dlg.setLabelText(QFileDialog::Reject, "Cancelar");
    dlg.setLabelText(QFileDialog::LookIn, "Examinar:");
    dlg.setLabelText(QFileDialog::FileName, "Nome do arquivo:");
    dlg.setLabelText(QFileDialog::FileType, "Tipo:");
    if (!path.empty()) dlg.selectFile(Q(path));
    TVoltaJanela volta;
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
    path = dlg.selectedFiles().front().toStdString();
    return true;
}
}  // namespace

bool TQtDialogs::OpenFile(const std::string& caption, const std::string& filter, std::string& path) {
    return FileBox(false, caption, filter, path);
}

bool TQtDialogs::SaveFile(const std::string& caption, const std::string& filter, std::string& path) {
    return FileBox(true, caption, filter, path);
}

bool TQtDialogs::SelectItem(const std::string& caption, const std::string& text,
                            const std::vector<std::string>& columns,
                            const std::vector<std::vector<std::string>>& rows, int& index) {
    // With no rows there is nothing to choose, so the call returns false without showing a box.
    if (!CanShow() || rows.empty()) return false;
    QDialog dlg;
    dlg.setWindowTitle(Q(caption));
    // The layout belongs to the dialog and hands it the widgets added below, so they are freed
    // with it and need no delete.
    auto* layout = new QVBoxLayout(&dlg);
    auto* label = new QLabel(Lines(text));
    layout->addWidget(label);
    auto* list = new QTreeWidget;
    list->setRootIsDecorated(false);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    QStringList titles;
    for (const std::string& c : columns) titles << Q(c);
    list->setHeaderLabels(titles);
    for (const auto& row : rows) {
        QStringList cells;
        for (const std::string& c : row) cells << Q(c);
        list->addTopLevelItem(new QTreeWidgetItem(cells));
    }
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The first row starts as the current one, so OK pressed at once returns index 0.
    list->setCurrentItem(list->topLevelItem(0));
    label->setBuddy(list);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    buttons->addButton("Cancelar", QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    // Activating a row, by double click or Enter on most platforms, accepts the box just as OK
    // does.
    QObject::connect(list, &QTreeWidget::itemActivated, &dlg, &QDialog::accept);
    dlg.resize(760, 320);
    list->setFocus();
    if (dlg.exec() != QDialog::Accepted || !list->currentItem()) return false;
    // Sorting is not turned on, so the position in the list equals the position in rows.
    index = list->indexOfTopLevelItem(list->currentItem());
    return index >= 0;
}

}  // namespace ui
