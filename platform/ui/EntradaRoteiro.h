#pragma once
// Typed input from a script file, for running the real program unattended
// (the smoke test): the file named by the environment setting
// QUENDOR_ENTRADA_ROTEIRO is typed, key by key, into whatever widget has the
// focus, as an operator would type it. One step per line:
//   text        the characters of the text, then Enter
//   =text       the characters of the text alone (no Enter)
//   @Caption    waits until the active window's caption is Caption
//   <ENTER> <ESC> <TAB> <DEL> <UP> <DOWN> <F1> ... <F12>   one key, also with
//               modifiers: <CTRL+ALT+D>, <SHIFT+TAB>; a key that is the shortcut of
//               an enabled action of the active window triggers that action, and an
//               Alt+letter that is a button's mnemonic ("&Novo") clicks that button
//   ?Text       waits until a label, box or list cell of the active window shows Text
//   [Text]      clicks the enabled button of the active window whose text is
//               Text (a line break of the button's text read as a space)
//   {Menu>Item} opens the menu Menu of the active window's menu bar and chooses
//               its item Item (deeper menus with more ">"), as the mouse does;
//               a hidden or disabled entry on the way stops the step
//   # ...       a comment
// Between two steps the typist waits for the program to settle (a pause of
// 200 ms with a focused widget). A step that cannot run within 30 s (or the
// seconds of the environment setting QUENDOR_ENTRADA_ESPERA) ends the script
// with a line on the standard error.
#include <deque>
#include <memory>
#include <string>

class QObject;
class QWidget;

namespace ui {

class TEntradaRoteiro {
public:
    explicit TEntradaRoteiro(std::deque<std::string> passos);
    ~TEntradaRoteiro();
    TEntradaRoteiro(const TEntradaRoteiro&) = delete;
    TEntradaRoteiro& operator=(const TEntradaRoteiro&) = delete;

    // The script of the environment setting, started; null when none is set or the file is unreadable.
    static std::unique_ptr<TEntradaRoteiro> DoAmbiente();
    bool Terminado() const { return FPassos.empty(); }

private:
    void Passo();
    std::deque<std::string> FPassos;
    void Agenda();
    std::unique_ptr<QObject> FContexto;  // the pending steps die with it
    int FEsperas = 0;
    int FLimiteEsperas = 150;  // of 200 ms
};

// Types a text (and Enter when asked) into the focused widget.
void DigitaTexto(const std::string& texto, bool enter);

// A key named as in a script ("<F4>", "<CTRL+ALT+M>") pressed on the window:
// the shortcut of an enabled, visible action of the window runs it, any other
// key goes to the focused widget (or the window).
void PressionaTecla(QWidget* janela, const std::string& tecla);

// The entry of the window's menu bar at "Menu>Item" (">" between the levels,
// "&" of the captions left out), opened and chosen as the mouse does; false,
// with nothing run, when an entry on the way is absent, hidden or disabled.
bool EscolheMenu(QWidget* janela, const std::string& caminho);

}  // namespace ui
