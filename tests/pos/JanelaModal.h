#pragma once
// Acting on a window that code under test shows modally: the action runs on
// the window of that class once it is shown (checked every 10 ms, for 5 s unless
// `segundos` says how long).
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace postest {

template <class TJanela>
void QuandoAbrir(std::function<void(TJanela&)> acao, int segundos = 5) {
    auto tentativas = std::make_shared<int>(0);
    // Owned by the application: a window that never came before the test ended leaves no
    // timer unowned behind it.
    auto* timer = new QTimer(QCoreApplication::instance());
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
