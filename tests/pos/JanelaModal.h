#pragma once
// Acting on a window that code under test shows modally: the action runs on
// the window of that class once it is shown (checked every 10 ms, for 5 s unless
// `segundos` says how long, and never after the test that asked for it ends).
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace postest {

// The watches still waiting for their window.
inline std::vector<QPointer<QTimer>>& Vigias() {
    static std::vector<QPointer<QTimer>> vigias;
    return vigias;
}

// Stops every watch still waiting: one whose window never opened in its test must not take a
// window of the next test of the process (its action may also point at the finished test's
// variables).
inline void DesarmaVigias() {
    for (const QPointer<QTimer>& t : Vigias())
        if (t) {
            t->stop();
            t->deleteLater();
        }
    Vigias().clear();
}

// Each test's end disarms the watches left by it.
inline void DesarmaVigiasNoFimDeCadaTeste() {
    struct Ouvinte : testing::EmptyTestEventListener {
        void OnTestEnd(const testing::TestInfo&) override { DesarmaVigias(); }
    };
    static const bool registrado = [] {
        testing::UnitTest::GetInstance()->listeners().Append(new Ouvinte);
        return true;
    }();
    (void)registrado;
}

template <class TJanela>
void QuandoAbrir(std::function<void(TJanela&)> acao, int segundos = 5) {
    DesarmaVigiasNoFimDeCadaTeste();
    auto tentativas = std::make_shared<int>(0);
    // Owned by the application: one disarmed at the end of the last test, or whose window never
    // came, is not left unowned when the process ends.
    auto* timer = new QTimer(QCoreApplication::instance());
    Vigias().emplace_back(timer);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, tentativas, acao, segundos] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* j = dynamic_cast<TJanela*>(w); j && j->isVisible()) {
                timer->stop();
                timer->deleteLater();
                acao(*j);
                return;
            }
        if (++*tentativas > segundos * 100) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// A look at a window: its picture in the folder named by QUENDOR_CAPTURA, when set.
inline void Captura(QWidget& janela, const std::string& nome) {
    if (const char* pasta = std::getenv("QUENDOR_CAPTURA"))
        janela.grab().save(QString::fromStdString(std::string(pasta) + "/" + nome + ".png"));
}

}  // namespace postest
