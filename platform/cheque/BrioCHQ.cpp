/*
 * Keeps one cheque layout per bank and finds it by bank code. The constructor can fill the list
 * with one shared layout copied per bank; Adiciona then adds to or overwrites that list. Codes
 * given to AchaModeloBanco and Adiciona pass through TresDigitos first, so both compare the same
 * three-digit form.
 */
#include "platform/cheque/BrioCHQ.h"

namespace cheque {

namespace {
// Drops spaces and pads with zeros on the left: " 1" gives "001" and "" gives "000". Longer codes
// are not shortened.
std::string TresDigitos(const std::string& Banco) {
    std::string d;
    for (char c : Banco)
        if (c != ' ') d += c;
    while (d.size() < 3) d = "0" + d;
    return d;
}
}  // namespace

TBrioCHQModelos::TBrioCHQModelos(bool ModelosPadrao) {
    if (!ModelosPadrao) return;
    // The standard cheque: value top right, two lines of the amount in words, payee, place and date.
    TBrioCHQModelo padrao;
    padrao.ColunaValor = 55;
    padrao.ColunaExtenso1 = 10;
    padrao.ColunaExtenso2 = 1;
    padrao.ColunaFavorecido = 5;
    padrao.ColunaLocal = 30;
    padrao.ColunaDia = 60;
    padrao.ColunaMes = 66;
    padrao.ColunaAno = 80;
    padrao.LinhaValor = 1;
    padrao.LinhaExtenso1 = 3;
    padrao.LinhaExtenso2 = 5;
    padrao.LinhaFavorecido = 7;
    padrao.LinhaLocal = 9;
    for (const char* banco : {"001", "033", "041", "070", "104", "237", "341", "356", "389", "399", "409", "422",
                              "453", "479", "745", "748", "756"}) {
        TBrioCHQModelo m = padrao;
        m.Banco = banco;
        FModelos.push_back(m);
    }
    // Banks whose amount in words starts further right.
    for (auto& m : FModelos)
        if (m.Banco == "104" || m.Banco == "237") m.ColunaExtenso1 = 13;
}

// The pointer leads into FModelos, so a later Adiciona that appends may invalidate it, and one
// that replaces changes what it shows.
const TBrioCHQModelo* TBrioCHQModelos::AchaModeloBanco(const std::string& Banco) const {
    const std::string b = TresDigitos(Banco);
    for (const TBrioCHQModelo& m : FModelos)
        if (m.Banco == b) return &m;
    return nullptr;
}

void TBrioCHQModelos::Adiciona(const TBrioCHQModelo& Modelo) {
    TBrioCHQModelo m = Modelo;
    m.Banco = TresDigitos(m.Banco);
    for (TBrioCHQModelo& existente : FModelos)
        if (existente.Banco == m.Banco) {
            existente = m;
            return;
        }
    FModelos.push_back(m);
}

}  // namespace cheque
