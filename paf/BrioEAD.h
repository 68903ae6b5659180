#pragma once
// TBrioEAD: the "EAD" line of the fiscal text files (RSA signature of the
// file's MD5, upper-case hex) and the RSA key tools around it, over OpenSSL.
//
// The private key is never part of the program: it comes from
// OnGetChavePrivada, else from the installation setting (ChavePrivadaPadrao
// text, else the PEM file ArquivoChavePrivada).
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

#include "ecf/BrioECF.h"
#include "ecf/BrioECFErro.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

namespace paf {

using EBrioEADException = ecf::EBrioEADException;

enum class TBrioEADDgst { dgstMD2, dgstMD4, dgstMD5, dgstRMD160, dgstSHA, dgstSHA1, dgstSHA256, dgstSHA512 };
enum class TBrioEADDgstOutput { outHexa, outBase64, outBinary };

using TBrioEADGetChave = std::function<void(std::string& Chave)>;
using TBrioEADOnProgress = std::function<void(int64_t PosByte, int64_t TotalSize)>;

class TBrioEAD : public ecf::TBrioEADAssinador {
public:
    TBrioEAD();
    ~TBrioEAD() override;
    TBrioEAD(const TBrioEAD&) = delete;
    TBrioEAD& operator=(const TBrioEAD&) = delete;

    static std::string About() { return "BrioEAD Ver: 0.3.0"; }
    static std::string OpenSSL_Version();
    int BufferSize() const { return fsBufferSize; }
    void SetBufferSize(int AValue) { fsBufferSize = AValue < 1024 ? 1024 : AValue; }
    bool IsXMLeECFc() const { return fsIsXMLeECFc; }

    TBrioEADGetChave OnGetChavePrivada;
    TBrioEADGetChave OnGetChavePublica;
    TBrioEADOnProgress OnProgress;

    // Installation setting of the default private key (PEM text), used when
    // OnGetChavePrivada gives none; when empty, the PEM file below is read.
    std::string ChavePrivadaPadrao;
    std::string ArquivoChavePrivada;  // default: "BrioEAD.pem" beside the program

    // --- EAD line ------------------------------------------------------------
    std::string AssinarArquivoComEAD(const std::string& NomeArquivo, bool RemoveEADSeExistir) override;
    std::string CalcularEADArquivo(const std::string& NomeArquivo) override;
    std::string CalcularEAD(const std::string& AString);
    std::string CalcularEAD(const rtl::TStringList& AStringList);
    std::string CalcularEAD(std::istream& AStream);
    std::string LeEADArquivo(const std::string& NomeArquivo);
    std::string LeEAD(std::istream& AStream);
    std::string RemoveEADArquivo(const std::string& NomeArquivo);
    bool VerificarEADArquivo(const std::string& NomeArquivo);
    bool VerificarEAD(const std::string& AString);
    bool VerificarEAD(rtl::TStringList& AStringList);
    bool VerificarEAD(std::istream& AStream, const std::string& EAD);

    // --- Digests and signatures with any digest ---------------------------------
    std::string CalcularHashArquivo(const std::string& NomeArquivo, TBrioEADDgst Digest, TBrioEADDgstOutput OutputType);
    std::string CalcularHash(const std::string& AString, TBrioEADDgst Digest, TBrioEADDgstOutput OutputType);
    std::string CalcularHash(const rtl::TStringList& AStringList, TBrioEADDgst Digest, TBrioEADDgstOutput OutputType);
    std::string CalcularHash(std::istream& AStream, TBrioEADDgst Digest, TBrioEADDgstOutput OutputType);
    std::string CalcularAssinaturaArquivo(const std::string& NomeArquivo, TBrioEADDgst Digest,
                                          TBrioEADDgstOutput OutputType);
    std::string CalcularAssinatura(const std::string& AString, TBrioEADDgst Digest, TBrioEADDgstOutput OutputType);
    std::string CalcularAssinatura(const rtl::TStringList& AStringList, TBrioEADDgst Digest,
                                   TBrioEADDgstOutput OutputType);
    std::string CalcularAssinatura(std::istream& AStream, TBrioEADDgst Digest, TBrioEADDgstOutput OutputType);
    std::string MD5FromFile(const std::string& APathArquivo);
    std::string MD5FromString(const std::string& AString);

    // --- Key tools ---------------------------------------------------------------
    void GerarChaves(std::string& AChavePublica, std::string& AChavePrivada);
    std::string CalcularChavePublica();
    void CalcularModuloeExpoente(std::string& Modulo, std::string& Expoente);
    bool GerarXMLeECFc(const std::string& NomeSwHouse, const std::string& Diretorio);
    std::string GerarXMLeECFc(const std::string& NomeSwHouse);
    std::string ConverteXMLeECFcParaOpenSSL(const std::string& ArquivoXML);

private:
    struct Chave;
    void LiberarChave();
    void LerChavePrivada();
    void LerChavePublica();
    void LerChave(const std::string& Texto, bool Privada);
    enum TModo { mdHash, mdAssinar, mdVerificar };
    // One pass over the first Limite bytes of the stream (all when -1) and Sufixo.
    std::string Digerir(std::istream& AStream, TBrioEADDgst Digest, TModo Modo, TBrioEADDgstOutput OutputType,
                        int64_t Limite = -1, const std::string& Sufixo = {}, const std::string& Assinatura = {});
    std::string ChavePublicaPEM();

    Chave* fsKey = nullptr;  // the loaded key (EVP_PKEY), freed after each operation
    bool fsIsXMLeECFc = false;
    int fsBufferSize = 32768;
};

// Registers TBrioEAD as the signer that a printer component makes for itself when none is assigned
// (the program calls it at start-up, beside the driver registrations).
void RegistraAssinadorEAD();

}  // namespace paf
