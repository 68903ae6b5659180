#pragma once
// The start-up picture shown while the data modules are created.
#include <memory>

#include "core/uFrmPadrao.h"

class QLabel;
class QImage;

class TFrmSplash : public TFrmPadrao {
public:
    explicit TFrmSplash(QWidget* parent = nullptr);
    ~TFrmSplash() override;

    void FormShow(QObject* Sender);

    std::unique_ptr<QLabel> Image1;

    // The picture the form carries when "imagens/FundoSplash.jpg" is missing.
    static QImage DefaultPicture();
};
