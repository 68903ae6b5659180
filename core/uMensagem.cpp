/*
 * Shows a borderless window with a text while the caller's thread is busy with a long step. The
 * constructor builds a separate form holding a frame and a label but leaves it hidden; mostrar
 * shows and paints it, and destruir frees it, after which both calls do nothing. TAguarde ties
 * these steps to a scope.
 */
#include "core/uMensagem.h"

#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPalette>

#include "platform/ui/Application.h"

namespace {
constexpr int kLarguraPadrao = 350;
constexpr int kAlturaPadrao = 35;
}  // namespace

TFormMensagem::TFormMensagem(const std::string& pMensagem, int pLargura, int pAltura, ui::TColor pCorFonte,
                             ui::TColor pCorPainel, bool /*pBotao*/) {
    mensagem = pMensagem;

    FFormMensagem = std::make_unique<ui::TForm>();
    FFormMensagem->SetBorderStyle(ui::TBorderStyle::bsNone);
    FFormMensagem->SetPosition(ui::TPosition::poDesktopCenter);

    setLargura(pLargura);
    setAltura(pAltura);
    corFonte = pCorFonte;
    corPainel = pCorPainel;
    // The fields are read, not the parameters, because the setters have already turned a 0 into
    // the default size.
    FFormMensagem->SetClientWidth(largura);
    FFormMensagem->SetClientHeight(altura);

    FBorda = std::make_unique<QFrame>(FFormMensagem.get());
    FBorda->setFrameShape(QFrame::Box);
    FBorda->setAutoFillBackground(true);
    QPalette bordaPalette = FBorda->palette();
    bordaPalette.setColor(QPalette::Window, Qt::white);
    bordaPalette.setColor(QPalette::WindowText, Qt::black);
    FBorda->setPalette(bordaPalette);
    FBorda->setGeometry(0, 0, largura, altura);

    FDisplay = std::make_unique<QLabel>(FFormMensagem.get());
    // Plain text keeps Qt from taking angle brackets in a message for markup.
    FDisplay->setTextFormat(Qt::PlainText);
    FDisplay->setText(QString::fromStdString(mensagem));
    FDisplay->setAlignment(Qt::AlignCenter);
    FDisplay->setFrameStyle(QFrame::Panel | QFrame::Raised);
    FDisplay->setAutoFillBackground(true);
    QPalette displayPalette = FDisplay->palette();
    displayPalette.setColor(QPalette::Window, ui::ToQColor(corPainel));
    displayPalette.setColor(QPalette::WindowText, ui::ToQColor(corFonte));
    FDisplay->setPalette(displayPalette);
    QFont font = FDisplay->font();
    font.setBold(true);
    font.setPointSize(14);
    FDisplay->setFont(font);
    FDisplay->setGeometry(0, 0, largura, altura);
}

// Label and frame go before the form: a Qt parent deletes the children it still has, and the smart
// pointers would then free them again.
TFormMensagem::~TFormMensagem() {
    // Freed also when a caller forgot destruir.
    FDisplay.reset();
    FBorda.reset();
    FFormMensagem.reset();
}

void TFormMensagem::mostrar() {
    if (!FFormMensagem) return;
    FFormMensagem->Show();
    // Paint now: the caller's work starts right after and no message loop runs meanwhile.
    QCoreApplication::sendPostedEvents(FFormMensagem.get());
    FFormMensagem->repaint();
}

void TFormMensagem::destruir() {
    if (!FFormMensagem) return;
    FFormMensagem->repaint();
    FDisplay.reset();
    FBorda.reset();
    FFormMensagem.reset();
}

// A 0 asks for the default of 350. The form is sized in the constructor, so a later call changes
// the stored number but not the window.
void TFormMensagem::setLargura(int pLargura) { largura = pLargura == 0 ? kLarguraPadrao : pLargura; }

void TFormMensagem::setAltura(int pAltura) { altura = pAltura == 0 ? kAlturaPadrao : pAltura; }

// Height comes first here but width first in TFormMensagem, hence the swap: the defaults give a
// window 550 wide and 150 high.
TAguarde::TAguarde(const std::string& texto, int altura, int largura)
    : FJanela(texto, largura, altura, ui::clBlack, ui::clSilver, false) {
    FJanela.mostrar();
    ui::ProcessMessages();
}

TAguarde::~TAguarde() { FJanela.destruir(); }
