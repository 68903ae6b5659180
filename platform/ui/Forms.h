#pragma once
// Base of the windows built in code.
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

class QEventLoop;

namespace ui {

enum class TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum class TPosition { poDesigned, poScreenCenter, poDesktopCenter, poMainFormCenter, poOwnerFormCenter };

class TForm : public QWidget {
public:
    explicit TForm(QWidget* parent = nullptr);
    ~TForm() override;

    std::string Caption() const;
    void SetCaption(const std::string& caption);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle style);
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition position);  // applied when the form is shown
    int ClientWidth() const { return FClientWidth; }
    void SetClientWidth(int width);
    int ClientHeight() const { return FClientHeight; }
    void SetClientHeight(int height);

    void Show();
    // Shows the form modally and returns its modal result once set (mrCancel when closed).
    int ShowModal();
    int ModalResult() const { return FModalResult; }
    // A result other than mrNone ends a modal show.
    void SetModalResult(int result);
    void Close();

    // With key preview the form sees every key typed into any of its controls
    // first (OnKeyDown); a handler that sets Key to 0 keeps it from the control.
    bool KeyPreview() const { return FPreview != nullptr; }
    void SetKeyPreview(bool on);

    // Events, as the forms bind them.
    std::function<void(QObject* Sender)> OnShow;
    std::function<void(QObject* Sender)> OnClose;
    // Asked before closing; CanClose false keeps the window open.
    std::function<void(QObject* Sender, bool& CanClose)> OnCloseQuery;
    std::function<void(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)> OnKeyDown;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ApplySize();
    void ApplyPosition();
    TBorderStyle FBorderStyle = TBorderStyle::bsSizeable;
    TPosition FPosition = TPosition::poDesigned;
    int FClientWidth = 0;
    int FClientHeight = 0;
    int FModalResult = 0;
    QEventLoop* FModalLoop = nullptr;
    std::unique_ptr<QObject> FPreview;
};

}  // namespace ui
