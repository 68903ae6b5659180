#pragma once
// The configuration tree of a DF-e component: general, web services, certificate and files.
// Setters that matter for signing and sending pass the value at once to the component's
// facade (TDFeSSL). A document component derives its own tree and groups; the groups are
// made through the virtual factories on first use, after the tree is fully built.
#include <memory>
#include <string>

#include "dfe/BrioDFeSSL.h"
#include "dfe/pcnAuxiliar.h"
#include "dfe/pcnConversao.h"
#include "platform/rtl/Classes.h"

namespace dfe {

class TBrioDFe;
class TConfiguracoes;

// Built-in texts of the program (the services tables), found by name without regard to case.
void RegistrarRecurso(const std::string& nome, const std::string& conteudo);
void RemoverRecurso(const std::string& nome);
// EBrioDFeException "Recurso não encontrado no programa: " + nome when missing.
std::string LerRecurso(const std::string& nome);

inline constexpr const char* FORMATO_ALERTA_PADRAO = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";

class TGeralConf {
public:
    explicit TGeralConf(TConfiguracoes* AOwner);
    virtual ~TGeralConf();
    TGeralConf(const TGeralConf&) = delete;
    TGeralConf& operator=(const TGeralConf&) = delete;

    TSSLLib SSLLib() const { return FSSLLib; }
    void SetSSLLib(TSSLLib valor);
    TpcnTipoEmissao FormaEmissao() const { return FFormaEmissao; }
    void SetFormaEmissao(TpcnTipoEmissao valor);
    int FormaEmissaoCodigo() const { return FFormaEmissaoCodigo; }
    std::string FormatoAlerta() const;
    void SetFormatoAlerta(const std::string& valor) { FFormatoAlerta = valor; }

    bool Salvar = true;
    bool ExibirErroSchema = true;
    bool RetirarAcentos = true;
    bool RetirarEspacos = true;
    bool ValidarDigest = true;

    virtual void Assign(const TGeralConf& DeGeralConf);

protected:
    TConfiguracoes* FConfiguracoes;

private:
    TSSLLib FSSLLib = libCapicomDelphiSoap;
    TpcnTipoEmissao FFormaEmissao = teNormal;
    int FFormaEmissaoCodigo = 1;
    std::string FFormatoAlerta = FORMATO_ALERTA_PADRAO;
};

class TWebServicesConf {
public:
    explicit TWebServicesConf(TConfiguracoes* AOwner);
    virtual ~TWebServicesConf();
    TWebServicesConf(const TWebServicesConf&) = delete;
    TWebServicesConf& operator=(const TWebServicesConf&) = delete;

    bool Visualizar = false;
    const std::string& UF() const { return FUF; }
    void SetUF(const std::string& valor);  // only one of the 27 abbreviations, exact case
    int UFCodigo() const { return FUFCodigo; }
    TpcnTipoAmbiente Ambiente() const { return FAmbiente; }
    void SetAmbiente(TpcnTipoAmbiente valor);
    int AmbienteCodigo() const { return FAmbienteCodigo; }
    const std::string& ProxyHost() const { return FProxyHost; }
    void SetProxyHost(const std::string& valor);
    const std::string& ProxyPort() const { return FProxyPort; }
    void SetProxyPort(const std::string& valor);
    const std::string& ProxyUser() const { return FProxyUser; }
    void SetProxyUser(const std::string& valor);
    const std::string& ProxyPass() const { return FProxyPass; }
    void SetProxyPass(const std::string& valor);
    unsigned AguardarConsultaRet = 0;
    int Tentativas() const { return FTentativas; }
    void SetTentativas(int valor);  // 0 or less: 5
    unsigned IntervaloTentativas() const { return FIntervaloTentativas; }
    void SetIntervaloTentativas(unsigned valor);  // up to 1000: 1000
    bool AjustaAguardaConsultaRet = false;
    bool Salvar = false;
    rtl::TStringList& Params() { return FParams; }
    const rtl::TStringList& Params() const { return FParams; }
    void SetParams(const rtl::TStringList& valor) { FParams = valor; }
    int TimeOut() const { return FTimeOut; }
    void SetTimeOut(int valor);
    TTimeZoneConf& TimeZoneConf() { return FTimeZoneConf; }
    std::string QuebradeLinha = "|";
    std::string ResourceName = "BrioServicos";

    virtual void Assign(const TWebServicesConf& DeWebServicesConf);
    virtual std::string LerParamsIniServicos();
    virtual std::string LerParamsInterno();
    void LerParams();

protected:
    TConfiguracoes* FConfiguracoes;

private:
    TDFeSSL* Facade() const;

    std::string FUF = "SP";
    int FUFCodigo = 35;
    TpcnTipoAmbiente FAmbiente = taHomologacao;
    int FAmbienteCodigo = 2;
    std::string FProxyHost, FProxyPort, FProxyUser, FProxyPass;
    int FTentativas = 5;
    unsigned FIntervaloTentativas = 1000;
    rtl::TStringList FParams;
    int FTimeOut = 5000;
    TTimeZoneConf FTimeZoneConf;
};

class TCertificadosConf {
public:
    explicit TCertificadosConf(TConfiguracoes* AOwner);
    virtual ~TCertificadosConf();
    TCertificadosConf(const TCertificadosConf&) = delete;
    TCertificadosConf& operator=(const TCertificadosConf&) = delete;

    const std::string& ArquivoPFX() const { return FArquivoPFX; }
    void SetArquivoPFX(const std::string& valor);
    const std::string& DadosPFX() const { return FDadosPFX; }
    void SetDadosPFX(const std::string& valor);
    const std::string& NumeroSerie() const { return FNumeroSerie; }
    void SetNumeroSerie(const std::string& valor);  // without blanks, upper case
    std::string Senha() const;  // clear text; held only combined with a time-of-day key
    void SetSenha(const std::string& valor);
    bool VerificarValidade = true;

    virtual void Assign(const TCertificadosConf& DeCertificadosConf);

protected:
    TConfiguracoes* FConfiguracoes;

private:
    std::string FArquivoPFX;
    std::string FDadosPFX;
    std::string FNumeroSerie;
    std::string FSenha;
    std::string FK;
};

class TArquivosConf {
public:
    explicit TArquivosConf(TConfiguracoes* AOwner);
    virtual ~TArquivosConf();
    TArquivosConf(const TArquivosConf&) = delete;
    TArquivosConf& operator=(const TArquivosConf&) = delete;

    std::string PathSalvar();    // default: the program's folder + "Docs", with a trailing delimiter
    void SetPathSalvar(const std::string& valor) { FPathSalvar = valor; }
    std::string PathSchemas();   // default: the program's folder + "Schemas"
    void SetPathSchemas(const std::string& valor) { FPathSchemas = valor; }
    std::string IniServicos();   // default: the program's folder + ResourceName + ".ini"
    void SetIniServicos(const std::string& valor) { FIniServicos = valor; }
    bool Salvar = true;
    bool AdicionarLiteral = false;
    bool SepararPorCNPJ = false;
    bool SepararPorModelo = false;
    bool SepararPorMes = false;

    virtual void Assign(TArquivosConf& DeArquivosConf);
    virtual std::string GetPath(const std::string& APath, const std::string& ALiteral, const std::string& CNPJ = {},
                                rtl::TDateTime Data = 0);

protected:
    TConfiguracoes* FConfiguracoes;

private:
    std::string FPathSalvar;
    std::string FPathSchemas;
    std::string FIniServicos;
};

class TConfiguracoes {
public:
    // EBrioDFeException "Owner de TConfiguracoes deve ser do tipo TBrioDFe" without an owner.
    explicit TConfiguracoes(TBrioDFe* AOwner);
    virtual ~TConfiguracoes();
    TConfiguracoes(const TConfiguracoes&) = delete;
    TConfiguracoes& operator=(const TConfiguracoes&) = delete;

    std::string Name = "Configuracoes";
    TBrioDFe* Owner() const { return FOwner; }

    TGeralConf& Geral() { return CriarGrupos(), *FPGeral; }
    TWebServicesConf& WebServices() { return CriarGrupos(), *FPWebServices; }
    TCertificadosConf& Certificados() { return CriarGrupos(), *FPCertificados; }
    TArquivosConf& Arquivos() { return CriarGrupos(), *FPArquivos; }

    virtual void Assign(TConfiguracoes& DeConfiguracoes);
    // Loads an INI text file into WebServices().Params(); EBrioDFeException when missing.
    void LerParams(const std::string& NomeArqParams);

protected:
    virtual void CriarGeralConf();
    virtual void CriarWebServicesConf();
    virtual void CriarCertificadosConf();
    virtual void CriarArquivosConf();
    void CriarGrupos();

    std::unique_ptr<TGeralConf> FPGeral;
    std::unique_ptr<TWebServicesConf> FPWebServices;
    std::unique_ptr<TCertificadosConf> FPCertificados;
    std::unique_ptr<TArquivosConf> FPArquivos;

private:
    TBrioDFe* FOwner;
    bool FGruposCriados = false;
};

}  // namespace dfe
