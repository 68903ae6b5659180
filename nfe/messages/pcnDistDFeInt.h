#pragma once
// The request of the distribution of the documents of interest to a party (distDFeInt):
// from the last NSU received, one NSU, or one access key.
#include <memory>
#include <string>

#include "dfe/pcnConversao.h"
#include "dfe/pcnGerador.h"

namespace nfe {

class TDistDFeInt {
public:
    TDistDFeInt();
    ~TDistDFeInt();
    TDistDFeInt(const TDistDFeInt&) = delete;
    TDistDFeInt& operator=(const TDistDFeInt&) = delete;

    dfe::TGerador& Gerador() { return *FGerador; }
    std::string Versao;
    dfe::TpcnTipoAmbiente tpAmb = dfe::taHomologacao;
    int cUFAutor = 0;
    std::string CNPJCPF;
    std::string ultNSU;
    std::string NSU;
    std::string chNFe;

    bool GerarXML();
    std::string ObterNomeArquivo() const;

private:
    std::unique_ptr<dfe::TGerador> FGerador;
};

// An NSU as the 15 digits the authority numbers with: the digits left-padded with zeros, kept
// exact beyond 32 bits; "000000000000000" when the text is empty, and empty when it is no
// NSU (not digits, or longer than 15).
std::string NSUDistribuicao(const std::string& nsu);

}  // namespace nfe
