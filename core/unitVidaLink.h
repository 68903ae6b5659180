#pragma once
// TPBMVidaLink: the client of the pharmacy-benefit programme (VidaLink). The
// programme's own client on this machine is reached by text files only: a
// request written into the send folder, its answer of the same name polled
// in the answer folder. Functions: 11 activity test, 12 query of an
// authorisation, 13 confirmation of the sale.
#include <string>

#include "core/uVdlnkTSolicitacao.h"

class TPBMVidaLink {
public:
    TPBMVidaLink();

    // Folders as the settings give them; the Windows defaults "C:\PDV01\ENVIO"
    // and "C:\PDV01\RESPOSTA" are the folders PDV01/ENVIO and PDV01/RESPOSTA
    // beside the program.
    std::string Pasta_Envio = "C:\\PDV01\\ENVIO";
    std::string Pasta_Resposta = "C:\\PDV01\\RESPOSTA";
    std::string Pasta_VidaLink, CNPJ;  // kept, not used by the exchange
    TSolicitacao Solicitacao;

    // The poll interval of the answer folder (the pauses of the exchange are
    // counted in it) and how long an answer is awaited before giving up.
    int IntervaloMs = 1000;
    int TempoLimiteMs = 120000;

    bool VerificaAutorizacao(std::string nAutorizacao);
    bool ConfirmaVenda(const std::string& nECF, const std::string& nCupom, const std::string& nAutorizacao);

    std::string PastaEnvio() const;
    std::string PastaResposta() const;
    const std::string& Sequencia() const { return FSequencia; }

private:
    bool ExcluiRespostas();
    bool Aguarda(const std::string& nome, std::string& texto);
    bool AguardaResposta(const std::string& nome, bool venda);
    bool ConfereCabecalho(const std::string& linha);
    void LeConsulta();
    void Pausa(int vezes, int divisor = 1) const;

    std::string FSequencia;    // 4 characters
    std::string FAutorizacao;  // 12 characters
    std::string FMensagem;     // of the last answer
    bool FAguardando = false;
};

// Fixed-width text: trimmed, "." and "," removed when pRemove is "S", the
// first pWidth characters upper-cased when longer, else padded with pFill on
// the left ("D") or on the right ("E").
std::string AlinhaString(const std::string& pTexto, int pWidth, const std::string& pRemove, char pFill,
                         const std::string& pAlign);
// Digits in cents as an amount; 0 when they do not convert.
double ValorCentavos(const std::string& digitos);
// A Windows folder of the settings ("C:\PDV01\ENVIO") as the folder beside
// the program (PDV01/ENVIO); other paths stay as they are.
std::string PastaLocal(const std::string& valor);
