#include "platform/ui/EntradaRoteiro.h"

#include <QAbstractItemView>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/ui/BloqueioEntrada.h"

namespace ui {

namespace {

void EnviaTecla(int tecla, const QString& texto, Qt::KeyboardModifiers mods = Qt::NoModifier,
                QWidget* janela = nullptr) {
    QWidget* alvo = janela ? janela->focusWidget() : QApplication::focusWidget();
    if (!alvo) alvo = janela ? janela : QApplication::activeWindow();
    if (!alvo) return;
    QKeyEvent press(QEvent::KeyPress, tecla, mods, texto);
    QApplication::sendEvent(alvo, &press);
    if (QWidget* depois = QApplication::focusWidget()) alvo = depois;
    QKeyEvent release(QEvent::KeyRelease, tecla, mods, texto);
    QApplication::sendEvent(alvo, &release);
}

struct Tecla {
    int codigo = 0;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
};

// "<CTRL+ALT+D>", "<F4>", "<ENTER>"; no key for anything else.
Tecla TeclaDoNome(const std::string& nome) {
    Tecla t;
    if (nome.size() < 3 || nome.front() != '<' || nome.back() != '>') return t;
    QString resto = QString::fromStdString(nome.substr(1, nome.size() - 2)).toUpper();
    const std::pair<const char*, Qt::KeyboardModifier> prefixos[] = {
        {"CTRL+", Qt::ControlModifier}, {"ALT+", Qt::AltModifier}, {"SHIFT+", Qt::ShiftModifier}};
    for (bool achou = true; achou;) {
        achou = false;
        for (const auto& [prefixo, mod] : prefixos)
            if (resto.startsWith(prefixo) && resto.size() > static_cast<int>(std::strlen(prefixo))) {
                t.mods |= mod;
                resto.remove(0, static_cast<int>(std::strlen(prefixo)));
                achou = true;
            }
    }
    const std::pair<const char*, int> nomes[] = {{"ENTER", Qt::Key_Return}, {"ESC", Qt::Key_Escape},
                                                 {"TAB", Qt::Key_Tab},      {"DEL", Qt::Key_Delete},
                                                 {"UP", Qt::Key_Up},        {"DOWN", Qt::Key_Down}};
    for (const auto& [n, k] : nomes)
        if (resto == n) t.codigo = k;
    if (!t.codigo && resto.size() >= 2 && resto[0] == 'F') {
        bool ok = false;
        const int n = resto.mid(1).toInt(&ok);
        if (ok && n >= 1 && n <= 12) t.codigo = Qt::Key_F1 + n - 1;
    }
    if (!t.codigo && resto.size() == 1 && resto[0].isLetterOrNumber() && t.mods != Qt::NoModifier)
        t.codigo = resto[0].unicode();
    if (!t.codigo) t.mods = Qt::NoModifier;
    return t;
}

// The enabled action of the window whose shortcut is the key, as the shortcut map would find it.
QAction* AcaoDoAtalho(QWidget* janela, const Tecla& t) {
    if (!janela) return nullptr;
    const QKeySequence tecla(QKeyCombination(t.mods, static_cast<Qt::Key>(t.codigo)));
    for (QAction* a : janela->findChildren<QAction*>())
        if (a->isEnabled() && a->isVisible() && a->shortcuts().contains(tecla)) return a;
    for (QAction* a : janela->actions())
        if (a->isEnabled() && a->isVisible() && a->shortcuts().contains(tecla)) return a;
    return nullptr;
}

// The enabled, visible button of the window whose mnemonic ("&Novo": Alt+N) is the key.
QAbstractButton* BotaoDoAtalho(QWidget* janela, const Tecla& t) {
    if (!janela || t.mods != Qt::AltModifier) return nullptr;
    const QKeySequence tecla(QKeyCombination(t.mods, static_cast<Qt::Key>(t.codigo)));
    for (QAbstractButton* b : janela->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->isEnabled() && b->window() == janela && QKeySequence::mnemonic(b->text()) == tecla)
            return b;
    return nullptr;
}

QString TextoDoBotao(const QAbstractButton* b) {
    QString texto = b->text();
    texto.replace('\n', ' ');
    texto.remove('&');
    return texto.simplified();
}

QAbstractButton* BotaoDoTexto(QWidget* janela, const std::string& texto) {
    if (!janela) return nullptr;
    const QString procurado = QString::fromStdString(texto).simplified();
    for (QAbstractButton* b : janela->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->isEnabled() && TextoDoBotao(b) == procurado) return b;
    return nullptr;
}

// A press and a release of the left button at its centre, as the mouse gives them.
void Clica(QAbstractButton* botao) {
    const QPointF centro(botao->width() / 2.0, botao->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, centro, botao->mapToGlobal(centro), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(botao, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, centro, botao->mapToGlobal(centro), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(botao, &release);
}

bool MostraTexto(QWidget* janela, const std::string& texto) {
    if (!janela) return false;
    const QString procurado = QString::fromStdString(texto).simplified();
    for (QLabel* l : janela->findChildren<QLabel*>())
        if (l->isVisible() && l->text().simplified() == procurado) return true;
    for (QLineEdit* e : janela->findChildren<QLineEdit*>())
        if (e->isVisible() && e->text().simplified() == procurado) return true;
    // A cell of a list or table shown.
    for (QAbstractItemView* v : janela->findChildren<QAbstractItemView*>()) {
        const QAbstractItemModel* m = v->isVisible() ? v->model() : nullptr;
        for (int l = 0; m && l < m->rowCount(); ++l)
            for (int c = 0; c < m->columnCount(); ++c)
                if (m->data(m->index(l, c)).toString().simplified() == procurado) return true;
    }
    return false;
}

bool EhClique(const std::string& passo) { return passo.size() > 2 && passo.front() == '[' && passo.back() == ']'; }
bool EhMenu(const std::string& passo) { return passo.size() > 2 && passo.front() == '{' && passo.back() == '}'; }

QString TextoDaAcao(const QAction* a) {
    QString texto = a->text();
    texto.remove('&');
    const int tab = texto.indexOf('\t');
    if (tab >= 0) texto.truncate(tab);
    return texto.simplified();
}

// The entry of the list with that caption, when it can be chosen.
QAction* Entrada(const QList<QAction*>& acoes, const QString& texto) {
    for (QAction* a : acoes)
        if (!a->isSeparator() && TextoDaAcao(a) == texto) return a->isVisible() && a->isEnabled() ? a : nullptr;
    return nullptr;
}

// The entries of the path, from the menu bar's down to the item; empty when one cannot be chosen.
QList<QAction*> CaminhoDoMenu(QWidget* janela, const std::string& caminho) {
    QList<QAction*> acoes;
    QMenuBar* barra = janela ? janela->findChild<QMenuBar*>() : nullptr;
    if (!barra) return acoes;
    QList<QAction*> nivel = barra->actions();
    const QStringList partes = QString::fromStdString(caminho).split('>');
    for (int i = 0; i < partes.size(); ++i) {
        QAction* a = Entrada(nivel, partes[i].simplified());
        if (!a || (i + 1 < partes.size() && !a->menu())) return {};
        acoes << a;
        if (a->menu()) nivel = a->menu()->actions();
    }
    return acoes;
}

}  // namespace

void DigitaTexto(const std::string& texto, bool enter) {
    for (const QChar c : QString::fromStdString(texto)) {
        const int tecla = c.isLetter() ? c.toUpper().unicode() : c.unicode();
        EnviaTecla(tecla, QString(c));
    }
    if (enter) EnviaTecla(Qt::Key_Return, "\r");
}

void PressionaTecla(QWidget* janela, const std::string& nome) {
    const Tecla t = TeclaDoNome(nome);
    if (!t.codigo) return;
    if (QAction* acao = AcaoDoAtalho(janela, t)) {
        acao->trigger();
        return;
    }
    if (QAbstractButton* botao = BotaoDoAtalho(janela, t)) {
        botao->setFocus(Qt::ShortcutFocusReason);
        botao->click();
        return;
    }
    EnviaTecla(t.codigo, t.codigo == Qt::Key_Return ? QStringLiteral("\r") : QString(), t.mods, janela);
}

bool EscolheMenu(QWidget* janela, const std::string& caminho) {
    const QList<QAction*> acoes = CaminhoDoMenu(janela, caminho);
    if (acoes.isEmpty()) return false;
    QMenuBar* barra = janela->findChild<QMenuBar*>();
    // The menu bar's entry opens its menu; choosing the item closes the menus
    // and runs it.
    QAction* item = acoes.back();
    if (barra->isVisible()) {
        barra->setActiveAction(acoes.front());
        for (QAction* a : acoes)
            if (a->menu()) a->menu()->hide();
        barra->setActiveAction(nullptr);
    }
    if (item->menu()) return true;
    item->trigger();
    return true;
}

TEntradaRoteiro::TEntradaRoteiro(std::deque<std::string> passos) : FPassos(std::move(passos)) {
    if (const char* espera = std::getenv("QUENDOR_ENTRADA_ESPERA"))
        if (const int segundos = std::atoi(espera); segundos > 0 && segundos <= 3600) FLimiteEsperas = segundos * 5;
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
    // A modal window left with no active window (a dialog over it just closed,
    // with no window manager to pass the activation on) gets the keys, as a
    // window manager would give them to it.
    if (!janela && QApplication::activeModalWidget()) {
        janela = QApplication::activeModalWidget();
        janela->activateWindow();
        if (!janela->focusWidget()) janela->setFocus();
    }
    // So does the program's one visible main window when a passing window (a "please
    // wait" box) closed over it.
    if (!janela) {
        QWidget* unica = nullptr;
        int visiveis = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->isWindow() && !w->windowTitle().isEmpty() && w->windowType() != Qt::Popup &&
                w->windowType() != Qt::ToolTip && ++visiveis == 1)
                unica = w;
        if (visiveis == 1) {
            janela = unica;
            janela->activateWindow();
            if (!janela->focusWidget()) janela->setFocus();
        }
    }
    const bool clique = EhClique(passo);
    const bool menu = EhMenu(passo);
    bool pronto = janela && (clique || menu || QApplication::focusWidget());
    if (pronto && passo[0] == '@') pronto = janela->windowTitle().toStdString() == passo.substr(1);
    if (pronto && passo[0] == '?') pronto = MostraTexto(janela, passo.substr(1));
    QAbstractButton* botao = nullptr;
    if (pronto && clique) pronto = (botao = BotaoDoTexto(janela, passo.substr(1, passo.size() - 2))) != nullptr;
    if (pronto && menu) pronto = !CaminhoDoMenu(janela, passo.substr(1, passo.size() - 2)).isEmpty();
    // While the program holds the input back, a key, a click or a menu choice waits, as a user's
    // would: during a printer command's block, while a modal window (a printer's wait window,
    // say) keeps the input from the window the step is for, and while a printer command waits
    // for its reply, unless the step is for a window that command put up. A menu item or a
    // shortcut would otherwise run inside that command.
    if (pronto && passo[0] != '@' && passo[0] != '?') {
        const QWidget* modal = QApplication::activeModalWidget();
        const bool paraOModal = modal && (modal == janela || modal->isAncestorOf(janela));
        if (EntradaBloqueada() || (modal && !paraOModal) || (ComandoEmCurso() && !paraOModal)) pronto = false;
    }
    if (!pronto) {
        if (++FEsperas > FLimiteEsperas) {
            std::string ativa = janela ? janela->windowTitle().toStdString() : std::string("(nenhuma)");
            // A box in the way says what it says.
            if (auto* caixa = qobject_cast<QMessageBox*>(janela)) ativa += ": " + caixa->text().toStdString();
            // And where the typing goes.
            if (QWidget* foco = QApplication::focusWidget()) {
                ativa += ", foco: " + foco->objectName().toStdString();
                if (auto* e = qobject_cast<QLineEdit*>(foco)) ativa += " \"" + e->text().toStdString() + "\"";
            }
            std::fprintf(stderr, "roteiro de entrada parado em: %s (janela ativa: %s)\n", passo.c_str(),
                         ativa.c_str());
            FPassos.clear();
        }
        Agenda();
        return;
    }
    FEsperas = 0;
    FPassos.pop_front();
    Agenda();
    if (passo[0] == '@' || passo[0] == '?') return;
    if (botao) {
        Clica(botao);
        return;
    }
    if (menu) {
        EscolheMenu(janela, passo.substr(1, passo.size() - 2));
        return;
    }
    if (passo[0] == '=')
        DigitaTexto(passo.substr(1), false);
    else if (!TeclaDoNome(passo).codigo)
        DigitaTexto(passo, true);
    else
        PressionaTecla(janela, passo);
}

}  // namespace ui
