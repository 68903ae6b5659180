#pragma once
// Base component of the electronic fiscal documents: configuration tree, signing and
// transport facade, services table, schema lookup, saving XML files, log and errors.
//
// A descendant overrides CriarConfiguracoes (and the other virtuals); the tree is made on
// the first use of Configuracoes()/SSL() or any operation, so the override takes effect
// even when that first use is inside the descendant's own constructor.
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "dfe/BrioDFeConfiguracoes.h"
#include "dfe/BrioDFeSSL.h"
#include "dfe/pcnConversao.h"

namespace ini {
class TMemIniFile;
}
namespace rtl {
class TStringList;
}

namespace dfe {

using TBrioGravarLog = std::function<void(const std::string& ALogLine, bool& Tratado)>;
using TBrioDFeOnTransmitError =
    std::function<void(int HttpError, int InternalError, const std::string& URL, const std::string& DadosEnviados,
                       const std::string& SoapAction, bool& Retentar, bool& Tratado)>;
using TNotifyEvent = std::function<void(void* Sender)>;

// What the component needs of a mail component linked to it.
class TBrioDFeMail {
public:
    virtual ~TBrioDFeMail() = default;
    virtual void Clear() = 0;
    virtual void AddAddress(const std::string& endereco) = 0;
    virtual void AddCC(const std::string& endereco) = 0;
    virtual void SetSubject(const std::string& assunto) = 0;
    virtual void SetBody(const std::string& corpo, const std::string& corpoTexto) = 0;
    virtual void ClearAttachments() = 0;
    virtual void AddAttachment(const std::string& bytes, const std::string& nome) = 0;
    virtual void AddAttachmentFile(const std::string& arquivo) = 0;
    virtual void Send() = 0;
};

class TBrioDFe {
public:
    TBrioDFe();
    virtual ~TBrioDFe();
    TBrioDFe(const TBrioDFe&) = delete;
    TBrioDFe& operator=(const TBrioDFe&) = delete;

    TConfiguracoes& Configuracoes();
    TDFeSSL& SSL();

    TBrioDFeMail* MAIL() const { return FMAIL; }
    void SetMAIL(TBrioDFeMail* valor) { FMAIL = valor; }  // not owned; clear it before the mail goes
    TBrioDFeOnTransmitError OnTransmitError;
    TNotifyEvent OnStatusChange;
    TBrioGravarLog OnGerarLog;
    std::string About() { return GetAbout(); }
    void SetAbout(const std::string&) {}
    TDFeSSLAntesDeAssinar OnAntesDeAssinar() { return SSL().AntesDeAssinar; }
    void SetOnAntesDeAssinar(TDFeSSLAntesDeAssinar valor) { SSL().AntesDeAssinar = std::move(valor); }

    virtual std::string GetAbout();
    virtual void CarregarParametros(bool flag = true);
    virtual std::string GetNomeModeloDFe();
    virtual std::string GetNameSpaceURI();
    virtual void EnviarEmail(const std::string& sPara, const std::string& sAssunto, const rtl::TStringList* sMensagem,
                             const rtl::TStringList* sCC, const rtl::TStringList* Anexos, std::istream* StreamNFe,
                             const std::string& NomeArq);
    virtual std::string NomeServicoToNomeSchema(const std::string& NomeServico);
    virtual double LerVersaoDeParams(const std::string& ModeloDFe, const std::string& UF,
                                     TpcnTipoAmbiente TipoAmbiente, const std::string& NomeServico,
                                     double VersaoBase);
    virtual std::string LerURLDeParams(const std::string& ModeloDFe, const std::string& UF,
                                       TpcnTipoAmbiente TipoAmbiente, const std::string& NomeServico,
                                       double VersaoBase);

    void LerServicoDeParams(const std::string& ModeloDFe, const std::string& UF, TpcnTipoAmbiente TipoAmbiente,
                            const std::string& NomeServico, double& Versao, std::string& URL);
    void LerServicoChaveDeParams(const std::string& NomeSessao, const std::string& NomeServico, double& Versao,
                                 std::string& URL);
    void AchaArquivoSchema(const std::string& NomeSchema, double& Versao, std::string& ArqSchema);
    bool Gravar(const std::string& NomeArquivo, const std::string& ConteudoXML, const std::string& aPath = {},
                bool ConteudoEhUTF8 = true);
    void FazerLog(const std::string& Msg, bool& Tratado);
    // Logs "ERRO: " + text; raises EBrioDFeException unless the log handler took it over.
    void GerarException(const std::string& Msg, const std::exception* E = nullptr);

protected:
    virtual std::unique_ptr<TConfiguracoes> CriarConfiguracoes();
    ini::TMemIniFile& IniParams();

private:
    void Inicializar();

    TBrioDFeMail* FMAIL = nullptr;
    std::unique_ptr<TDFeSSL> FSSL;
    std::unique_ptr<rtl::TStringList> FListaDeSchemas;
    bool FListaDeSchemasCarregada = false;
    std::unique_ptr<TConfiguracoes> FPConfiguracoes;
    std::unique_ptr<ini::TMemIniFile> FPIniParams;
    bool FPIniParamsCarregado = false;
    bool FInicializando = false;
};

// Versions in keys and file names: a point and two decimals (3.1 -> "3.10").
std::string VersaoParaTexto(double versao);
// Read back with a point or a comma; not a number -> 0.
double TextoParaVersao(const std::string& texto);

}  // namespace dfe
