#pragma once
// The cheque layouts per bank that printers with a cheque station take: where the value, the
// amount in words (two lines), the payee, the place and the date go on the cheque.
#include <memory>
#include <string>
#include <vector>

namespace cheque {

struct TBrioCHQModelo {
    std::string Banco;  // three digits
    int ColunaValor = 0, ColunaExtenso1 = 0, ColunaExtenso2 = 0, ColunaFavorecido = 0, ColunaLocal = 0;
    int ColunaDia = 0, ColunaMes = 0, ColunaAno = 0;
    int LinhaValor = 0, LinhaExtenso1 = 0, LinhaExtenso2 = 0, LinhaFavorecido = 0, LinhaLocal = 0;
};

class TBrioCHQModelos {
public:
    // With the default models of the banks most met (the Brazilian standard cheque).
    explicit TBrioCHQModelos(bool ModelosPadrao = true);
    // The model of a bank ("1" or "001"); null when there is none.
    const TBrioCHQModelo* AchaModeloBanco(const std::string& Banco) const;
    // Adds or replaces the model of its bank.
    void Adiciona(const TBrioCHQModelo& Modelo);
    size_t Count() const { return FModelos.size(); }
    const TBrioCHQModelo& operator[](size_t i) const { return FModelos[i]; }

private:
    std::vector<TBrioCHQModelo> FModelos;
};

}  // namespace cheque
