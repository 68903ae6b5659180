#pragma once
// The state tax authority's Bloco X reception service for tests and the demo, on the loopback
// HTTPS server: it takes the zipped files of the send services, unzips and checks them (well
// formed, signed, the signature verified by xmlsec1 against the signing authority), answers
// with a receipt, answers a receipt query with the file's processing state and validates a
// file; it can also fail as a real one does.
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "sim/SoapHttpsServer.h"

namespace sim {

struct TArquivoBlocoX {
    std::string Metodo;       // EnviarReducaoZ, EnviarEstoque, ValidarReducaoZ, ValidarEstoque
    std::string Cnpj, DataReferencia, DataInicial, DataFinal;
    std::string NomeEntrada;  // of the zip archive
    std::string Xml;          // unzipped (or the validated text)
    bool Valido = false;
    std::string Erro;         // why it is not
    std::string Recibo;
};

class TBlocoXSimulado {
public:
    enum class TFalha { Nenhuma, Http500, SoapFault, Derrubar, SemResultado };
    static constexpr const char* NameSpace = "http://www.fazenda.sim.br/wsDfeSiv/";

    // `acClientes` empty: no client certificate asked; `acAssinatura`: the authority the
    // signatures of the files must come from.
    TBlocoXSimulado(const TCertificadoTeste& servidor, const std::string& acClientes, const std::string& acAssinatura);
    ~TBlocoXSimulado();

    int Iniciar();
    void Parar();
    std::string Url() const;  // the reception service's address

    std::atomic<TFalha> Falha{TFalha::Nenhuma};
    std::atomic<bool> PrefixoNs2{false};  // replies in the "ns2:" form

    std::vector<TArquivoBlocoX> Arquivos() const;
    int Requisicoes() const { return static_cast<int>(FServidor.Requisicoes().size()); }

private:
    TRespostaHttp Atender(const TRequisicaoRecebida& r);
    TArquivoBlocoX Confere(const std::string& metodo, const std::string& xml) const;

    TSoapHttpsServer FServidor;
    std::string FAcAssinatura;
    mutable std::mutex FMutex;
    std::vector<TArquivoBlocoX> FArquivos;
    long FSeqRecibo = 0;
};

}  // namespace sim
