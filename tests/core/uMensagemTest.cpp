/*
 * Opens, measures and closes a borderless wait panel and checks what a caller can observe along
 * the way. A TFormMensagem takes its text, size and two colours when built; mostrar creates the
 * window, and destruir removes it and leaves formMensagem and display returning null. The window
 * therefore has to be inspected between those two calls. The last test skips destruir and relies
 * on the object's own destruction to remove the window.
 */
#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QPointer>

#include "core/uMensagem.h"
#include "tests/support/QtApp.h"

class WaitWindow : public testing::Test {
protected:
    // Qt widgets cannot be created without an application object, so it is made ready before a
    // test body builds its panel.
    void SetUp() override { testsupport::QtApp(); }
};

TEST_F(WaitWindow, ZeroSizeGives350By35) {
    TFormMensagem aguarde("Aguarde...", 0, 0, ui::clBlack, ui::clSilver, false);
    EXPECT_EQ(aguarde.getLargura(), 350);
    EXPECT_EQ(aguarde.getAltura(), 35);
    aguarde.mostrar();
    ui::TForm* janela = aguarde.formMensagem();
    ASSERT_NE(janela, nullptr);
    EXPECT_TRUE(janela->isVisible());
    EXPECT_EQ(janela->size(), QSize(350, 35));
    EXPECT_EQ(aguarde.display()->geometry(), QRect(0, 0, 350, 35));
    EXPECT_EQ(aguarde.borda()->geometry(), QRect(0, 0, 350, 35));
    aguarde.destruir();
}

TEST_F(WaitWindow, BuildsTheBorderlessPanelTheCallersAskFor) {
    TFormMensagem aguarde("Aguarde... Verificando estado da impressora!", 550, 100, ui::clWhite, ui::clSilver,
                          false);
    aguarde.mostrar();
    ui::TForm* janela = aguarde.formMensagem();
    EXPECT_EQ(janela->size(), QSize(550, 100));
    EXPECT_TRUE(janela->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(aguarde.isVisible()) << "the object itself is never shown";

    QLabel* display = aguarde.display();
    EXPECT_EQ(display->text(), "Aguarde... Verificando estado da impressora!");
    EXPECT_EQ(display->alignment(), Qt::AlignCenter);
    EXPECT_TRUE(display->font().bold());
    EXPECT_EQ(display->font().pointSize(), 14);
    EXPECT_EQ(display->palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(display->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(aguarde.getMensagem(), "Aguarde... Verificando estado da impressora!");
    EXPECT_EQ(aguarde.getCorFonte(), ui::clWhite);
    EXPECT_EQ(aguarde.getCorPainel(), ui::clSilver);

    // Painted before the caller's work starts: the panel's colour is on screen.
    const QImage shot = janela->grab().toImage();
    // The text is centred in a panel 550 wide and 100 high, so a sample at column 20, half-way
    // down, falls on plain background beside the letters.
    EXPECT_EQ(QColor(shot.pixel(20, 50)), QColor(0xC0, 0xC0, 0xC0));

    aguarde.destruir();
    EXPECT_EQ(aguarde.formMensagem(), nullptr);
    EXPECT_EQ(aguarde.display(), nullptr);
    aguarde.destruir();  // a second call does nothing
}

TEST_F(WaitWindow, SettersTurnZeroIntoTheDefaults) {
    TFormMensagem aguarde("Aguarde...", 650, 150, ui::clBlack, ui::clSilver, false);
    // No window exists in this test: the setters act on the stored values alone, and zero gives
    // the same 350 by 35 as in the constructor.
    aguarde.setLargura(0);
    aguarde.setAltura(0);
    EXPECT_EQ(aguarde.getLargura(), 350);
    EXPECT_EQ(aguarde.getAltura(), 35);
    aguarde.setLargura(650);
    aguarde.setCorFonte(ui::clRed);
    aguarde.setCorPainel(ui::clWhite);
    EXPECT_EQ(aguarde.getLargura(), 650);
    EXPECT_EQ(aguarde.getCorFonte(), ui::clRed);
    EXPECT_EQ(aguarde.getCorPainel(), ui::clWhite);
}

TEST_F(WaitWindow, WindowGoesAwayWhenTheCallerFailsBeforeDestruir) {
    // A QPointer becomes null when its object is destroyed, so it can still be read after the
    // block ends, where a plain pointer would dangle.
    QPointer<ui::TForm> janela;
    {
        TFormMensagem aguarde("Aguarde... Emitindo relatorio de caixa!", 550, 100, ui::clBlack, ui::clSilver,
                              false);
        aguarde.mostrar();
        janela = aguarde.formMensagem();
        ASSERT_TRUE(janela);
    }
    EXPECT_TRUE(janela.isNull());
}
