#pragma once
// The answer of the Bloco X reception service: the processing state and the receipt.
#include <memory>
#include <string>

namespace dfe {
class TLeitor;
}

namespace paf {

class TRetEnvBlocoX {
public:
    TRetEnvBlocoX();
    ~TRetEnvBlocoX();
    TRetEnvBlocoX(const TRetEnvBlocoX&) = delete;
    TRetEnvBlocoX& operator=(const TRetEnvBlocoX&) = delete;

    dfe::TLeitor& Leitor() { return *FLeitor; }
    int EstadoProcCod = 0;
    std::string EstadoProcStr, Recibo, Tipo, Versao;

    // Reads the first Resposta group of Leitor().Arquivo; false without one or when it cannot be read.
    bool LerXml();

private:
    std::unique_ptr<dfe::TLeitor> FLeitor;
};

}  // namespace paf
