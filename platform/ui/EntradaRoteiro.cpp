#include "platform/ui/EntradaRoteiro.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace ui {

namespace {

void EnviaTecla(int tecla, const QString& texto) {
    QWidget* alvo = QApplication::focusWidget();
    if (!alvo) alvo = QApplication::activeWindow();
    if (!alvo) return;
    QKeyEvent press(QEvent::KeyPress, tecla, Qt::NoModifier, texto);
    QApplication::sendEvent(alvo, &press);
    if (QWidget* depois = QApplication::focusWidget()) alvo = depois;
    QKeyEvent release(QEvent::KeyRelease, tecla, Qt::NoModifier, texto);
    QApplication::sendEvent(alvo, &release);
}

int TeclaDoNome(const std::string& nome) {
    if (nome == "<ENTER>") return Qt::Key_Return;
    if (nome == "<ESC>") return Qt::Key_Escape;
    if (nome == "<TAB>") return Qt::Key_Tab;
    if (nome == "<F10>") return Qt::Key_F10;
    return 0;
}

}  // namespace

void DigitaTexto(const std::string& texto, bool enter) {
    for (const QChar c : QString::fromStdString(texto)) {
        const int tecla = c.isLetter() ? c.toUpper().unicode() : c.unicode();
        EnviaTecla(tecla, QString(c));
    }
    if (enter) EnviaTecla(Qt::Key_Return, "\r");
}

TEntradaRoteiro::TEntradaRoteiro(std::deque<std::string> passos) : FPassos(std::move(passos)) {
    FContexto = std::make_unique<QObject>();
    Agenda();
}

// Every step is a one-shot timer of its own, so a step still runs while the
// one before it sits in a modal window it opened.
void TEntradaRoteiro::Agenda() {
    if (!FPassos.empty()) QTimer::singleShot(200, FContexto.get(), [this] { Passo(); });
}

TEntradaRoteiro::~TEntradaRoteiro() = default;

std::unique_ptr<TEntradaRoteiro> TEntradaRoteiro::DoAmbiente() {
    const char* arquivo = std::getenv("QUENDOR_ENTRADA_ROTEIRO");
    if (!arquivo || !*arquivo) return nullptr;
    std::ifstream f(arquivo);
    if (!f) {
        std::fprintf(stderr, "roteiro de entrada ilegível: %s\n", arquivo);
        return nullptr;
    }
    std::deque<std::string> passos;
    for (std::string linha; std::getline(f, linha);) {
        if (!linha.empty() && linha.back() == '\r') linha.pop_back();
        if (linha.empty() || linha[0] == '#') continue;
        passos.push_back(linha);
    }
    return std::make_unique<TEntradaRoteiro>(std::move(passos));
}

void TEntradaRoteiro::Passo() {
    if (FPassos.empty()) return;
    const std::string passo = FPassos.front();
    QWidget* janela = QApplication::activeWindow();
    bool pronto = janela && QApplication::focusWidget();
    if (pronto && passo[0] == '@') pronto = janela->windowTitle().toStdString() == passo.substr(1);
    if (!pronto) {
        if (++FEsperas > 150) {
            std::fprintf(stderr, "roteiro de entrada parado em: %s\n", passo.c_str());
            FPassos.clear();
        }
        Agenda();
        return;
    }
    FEsperas = 0;
    FPassos.pop_front();
    Agenda();
    if (passo[0] == '@') return;
    if (const int tecla = TeclaDoNome(passo))
        EnviaTecla(tecla, tecla == Qt::Key_Return ? "\r" : "");
    else
        DigitaTexto(passo, true);
}

}  // namespace ui
