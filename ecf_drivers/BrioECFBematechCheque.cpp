// Cheque printing on Bematech printers with a cheque station, laid out by the bank's model.
#include <cmath>

#include "ecf/BrioECFErro.h"
#include "ecf_drivers/BrioECFBematech.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace ecf {

void TBrioECFBematech::ImprimeCheque(const std::string& Banco, double Valor, const std::string& Favorecido,
                                     const std::string& Cidade, rtl::TDateTime Data, const std::string& Observacao) {
    // The model is looked up by the three-digit code, so "1" becomes "001"; the text must be
    // numeric.
    const std::string banco = rtl::IntToStrZero(rtl::StrToInt(rtl::Trim(Banco)), 3);
    const std::string favorecido = rtl::PadRight(rtl::LeftStr(Favorecido, 45), 45);
    const std::string cidade = rtl::PadLeft(rtl::LeftStr(rtl::Trim(Cidade), 27), 27);
    const std::string obs = rtl::LeftStr(Observacao, 120);
    const std::string data = rtl::FormatDateTime("ddmmyyyy", Data);
    // Whole cents without sign: 1234.56 becomes "00000000123456". Rounding is needed because the
    // product may fall just below the integer.
    const std::string valor = rtl::IntToStrZero(static_cast<int64_t>(std::nearbyint(std::fabs(Valor) * 100)), 14);
    const cheque::TBrioCHQModelo* m = fsModelosCheque.AchaModeloBanco(banco);
    if (!m) throw EBrioECFErro("Modelo de cheque do Banco: " + banco + " não encontrado");
    std::string posicoes;
    // One raw byte per coordinate, columns before lines. The bytes carry no labels, so this order
    // must not change.
    for (int b : {m->ColunaValor, m->ColunaExtenso1, m->ColunaExtenso2, m->ColunaFavorecido, m->ColunaLocal,
                  m->ColunaDia, m->ColunaMes, m->ColunaAno, m->LinhaValor, m->LinhaExtenso1, m->LinhaExtenso2,
                  m->LinhaFavorecido, m->LinhaLocal})
        posicoes += static_cast<char>(b);
    // No data bytes are expected back, only the status.
    fsBytesResp = 0;
    EnviaComando("9" + valor + favorecido + cidade + data + posicoes + obs);
}

}  // namespace ecf
