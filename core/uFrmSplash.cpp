/*
 * Shows a borderless start-up window filled by one picture. The constructor draws a built-in
 * picture into the label, so there is something to show without any file. When the window is
 * shown, FormShow replaces it with the picture file if that exists and loads.
 */
#include "core/uFrmSplash.h"

#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

#include "platform/rtl/Files.h"

namespace {
constexpr int kLargura = 546;
constexpr int kAltura = 213;
}  // namespace

TFrmSplash::TFrmSplash(QWidget* parent) : TFrmPadrao(parent) {
    // Replaces the single border set by the base constructor, which has already run.
    SetBorderStyle(ui::TBorderStyle::bsNone);
    SetCaption("Vuvuzare Zadivizav");
    SetClientWidth(kLargura);
    SetClientHeight(kAltura);

    // The label has two owners, this pointer and its Qt parent; the member is destroyed first and
    // removes itself from the parent, so it is deleted once.
    Image1 = std::make_unique<QLabel>(this);
    Image1->setObjectName("Image1");
    Image1->move(0, 0);
    Image1->setScaledContents(true);
    Image1->setPixmap(QPixmap::fromImage(DefaultPicture()));
    Image1->resize(Image1->pixmap().size());

    OnShow = [this](QObject* Sender) { FormShow(Sender); };
}

TFrmSplash::~TFrmSplash() = default;

void TFrmSplash::FormShow(QObject* /*Sender*/) {
    const std::string arquivo = rtl::ApplicationPath() + "imagens" + rtl::PathDelim() + "FundoSplash.jpg";
    if (!rtl::FileExists(arquivo)) return;
    QImage imagem;
    // A damaged file leaves the default picture rather than stopping the start-up.
    if (!imagem.load(QString::fromStdString(arquivo))) return;
    Image1->setPixmap(QPixmap::fromImage(imagem));
    // Without this, scaled contents would squeeze the new picture into the old label size.
    Image1->resize(imagem.size());
}

QImage TFrmSplash::DefaultPicture() {
    QImage imagem(kLargura, kAltura, QImage::Format_RGB32);
    QPainter p(&imagem);
    QLinearGradient fundo(0, 0, 0, kAltura);
    fundo.setColorAt(0, QColor(0x12, 0x3a, 0x6b));
    fundo.setColorAt(1, QColor(0x05, 0x14, 0x2b));
    p.fillRect(imagem.rect(), fundo);
    // The stripe starts at 213 - 36 = 177 and is 4 pixels high.
    p.fillRect(QRect(0, kAltura - 36, kLargura, 4), QColor(0xf2, 0xa9, 0x00));
    p.setPen(Qt::white);
    QFont titulo = p.font();
    titulo.setPointSize(36);
    titulo.setBold(true);
    p.setFont(titulo);
    p.drawText(QRect(0, 30, kLargura, 90), Qt::AlignCenter, "Quendor");
    QFont sub = p.font();
    sub.setPointSize(12);
    sub.setBold(false);
    p.setFont(sub);
    p.drawText(QRect(0, 120, kLargura, 40), Qt::AlignCenter, "Emissor de Documento Fiscal");
    p.end();
    return imagem;
}
