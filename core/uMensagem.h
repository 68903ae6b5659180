#pragma once
// The wait window: a borderless panel with a text, shown while a long operation runs.
//
//   TFormMensagem aguarde("Aguarde... Verificando estado da impressora!", 550, 100, ui::clWhite, ui::clSilver, false);
//   aguarde.mostrar();
//   ... the long operation ...
//   aguarde.destruir();
#include <memory>
#include <string>

#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"

class QFrame;
class QLabel;

class TFormMensagem : public ui::TForm {
public:
    TFormMensagem(const std::string& pMensagem, int pLargura, int pAltura, ui::TColor pCorFonte,
                  ui::TColor pCorPainel, bool pBotao);
    ~TFormMensagem() override;

    void mostrar();
    void destruir();

    std::string getMensagem() const { return mensagem; }
    int getLargura() const { return largura; }
    int getAltura() const { return altura; }
    ui::TColor getCorFonte() const { return corFonte; }
    ui::TColor getCorPainel() const { return corPainel; }
    void setLargura(int pLargura);
    void setAltura(int pAltura);
    void setCorFonte(ui::TColor pCorFonte) { corFonte = pCorFonte; }
    void setCorPainel(ui::TColor pCorPainel) { corPainel = pCorPainel; }

    // The window shown, its frame and its text panel (null after destruir).
    ui::TForm* formMensagem() const { return FFormMensagem.get(); }
    QFrame* borda() const { return FBorda.get(); }
    QLabel* display() const { return FDisplay.get(); }

private:
    std::unique_ptr<ui::TForm> FFormMensagem;
    std::string mensagem;
    std::unique_ptr<QFrame> FBorda;
    std::unique_ptr<QLabel> FDisplay;
    int largura = 350;
    int altura = 35;
    ui::TColor corPainel = ui::clSilver;
    ui::TColor corFonte = ui::clBlack;
};

// The wait window of a long step, shown at once and closed on every way out
// of the scope.
class TAguarde {
public:
    explicit TAguarde(const std::string& texto, int altura = 150, int largura = 550);
    ~TAguarde();
    TAguarde(const TAguarde&) = delete;
    TAguarde& operator=(const TAguarde&) = delete;

private:
    TFormMensagem FJanela;
};
