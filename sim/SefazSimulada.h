#pragma once
// A simulated state tax authority for the NF-e and NFC-e web services, on the loopback
// HTTPS server (client certificate required). It speaks SOAP 1.1 and 1.2 (answering in the
// request's version, the action checked against the service) in layouts 3.10 and 4.00 for
// status, batch authorisation (synchronous or with a receipt), receipt query, consult, number
// voiding, registry query and events, and, as the national authority, the recipient consult,
// the download by key, the DF-e distribution and the CSC administration of NFC-e; it behaves
// as a real one does: each message is checked against the official schemas (225 with the
// validator's text), each enveloped signature is verified (297), an access key must carry its
// check digit, the issuer's CNPJ must be the client certificate's, the environment must be
// the one served (252) and an NFC-e must carry its QR code (394). A request no service takes
// gets the HTTP or SOAP error a web server gives, never an end of the simulator. It keeps
// what it authorised, cancelled and voided.
//
//   sim::TSefazSimulada sefaz(servidor, ac, "schemas/PL_008i2/;schemas/PL_009_V4/");  // first folder holding a file wins
//   sefaz.Iniciar();                 // every service at sefaz.Url()
//   sefaz.Processando = 1;           // one "105" before the batch result
//   sefaz.Falha = sim::TSefazSimulada::TFalha::Http500;
//   sefaz.Distribuir("resNFe_v1.01.xsd", "<resNFe ...>");  // the next NSU of the distribution
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/SoapHttpsServer.h"

namespace sim {

// What the authority saw of one request.
struct TEntradaSefaz {
    std::string Caminho;    // the path of the address asked for
    std::string Servico;    // the last part of the service namespace, "NfeAutorizacao"
    std::string Raiz;       // the message element, "enviNFe"
    std::string Cabecalho;  // the content of the SOAP header element, empty without one
    std::string Corpo;      // the element inside the SOAP body, "nfeDadosMsg"
    std::string Mensagem;   // the content of nfeDadosMsg
    std::string idLote;
    std::string indSinc;
    int cStat = 0;          // what it answered (the batch's, for a batch)
};

class TSefazSimulada {
public:
    enum class TFalha { Nenhuma, Http500, SoapFault, Derrubar, Truncar, SemResultado };

    TSefazSimulada(const TCertificadoTeste& servidor, const std::string& acClientes, const std::string& pastaSchemas);
    ~TSefazSimulada();
    TSefazSimulada(const TSefazSimulada&) = delete;
    TSefazSimulada& operator=(const TSefazSimulada&) = delete;

    int Iniciar(int porta = 0);  // at `porta` of 127.0.0.1 (0: one the system picks)
    void Parar();
    std::string Url() const;  // one address serves every service

    // Behaviour, read by the server's thread at each request.
    std::atomic<TFalha> Falha{TFalha::Nenhuma};
    std::atomic<int> AtrasoMs{0};
    std::atomic<int> Processando{1};  // receipt queries answered 105 before the result; negative: always
    std::atomic<int> TMed{1};         // tMed of the status and batch replies
    std::atomic<bool> DigValTrocado{false};  // answers protocols with a digest of another document
    std::atomic<int> DesvioRelogioMin{0};    // when set, the status reply carries a dhRetorno this far off
    // The environment this authority serves (2 homologation, 1 production): a message of the
    // other one is refused (252), as a real service does.
    std::atomic<int> Ambiente{2};
    // When set (between exchanges), consults and protocols carry this chNFe instead of the document's.
    std::string ChaveTrocada;
    // Downloads send the document and its protocol compressed apart (procNFeGrupoZip) instead
    // of the authorised envelope in one piece (procNFeZip).
    std::atomic<bool> DownloadEmGrupo{false};

    // Puts a document into the distribution under the next NSU: `xml` is compressed with gzip
    // and sent in Base64; `conteudo` (DistribuirConteudo) goes as it stands. The NSU given.
    long long Distribuir(const std::string& schema, const std::string& xml);
    long long DistribuirConteudo(const std::string& schema, const std::string& conteudo);
    // Starts the numbering of the distribution after `nsu`.
    void NSUInicial(long long nsu);
    // Keeps the numbering of receipts and protocols in `arquivo` (read now when it exists,
    // written before each new number is answered), so that an authority started again goes
    // on from its last numbers. Call before the first number is given.
    void GuardarNumeracaoEm(const std::string& arquivo);
    // The CSC codes active for a CNPJ root, as idCsc -> code.
    std::map<int, std::string> CSCs(const std::string& raizCNPJ) const;

    std::vector<TEntradaSefaz> Log() const;
    // The last exchange; throws when none reached the simulator.
    TEntradaSefaz Ultima() const;
    int Requisicoes() const;
    // The protocol given to an authorised key, empty when none.
    std::string Protocolo(const std::string& chave) const;

    struct Impl;

private:
    TRespostaHttp Atender(const TRequisicaoRecebida& req);
    std::unique_ptr<Impl> FImpl;
    TSoapHttpsServer FServidor;
};

}  // namespace sim
