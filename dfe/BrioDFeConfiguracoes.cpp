/*
 * Holds the component's settings in four groups (general, web services, certificates, files) under
 * one TConfiguracoes, plus a process-wide table of named text resources. Setters for the SSL
 * library, certificate, proxy and timeout also hand the value to the owner's TDFeSSL, which the
 * transports read, so such values must go through the setters rather than straight into the
 * fields. Service parameters come from an ini file when it has content, otherwise from the
 * resource table. Paths left empty are filled in under the program folder on first reading.
 */
#include "dfe/BrioDFeConfiguracoes.h"

#include <map>
#include <mutex>

#include "dfe/BrioDFe.h"
#include "dfe/BrioDFeException.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"

namespace dfe {

namespace {

std::mutex gRecursosMutex;
// Built on first use, so a resource can be registered even while other static objects are being
// initialised. The callers below hold gRecursosMutex while they use the reference.
std::map<std::string, std::string>& Recursos() {
    static std::map<std::string, std::string> m;
    return m;
}

std::string PastaPrograma() { return rtl::IncludeTrailingPathDelimiter(rtl::ApplicationPath()); }

std::string SemBrancos(const std::string& s) {
    std::string r;
    for (char c : s)
        if (c != ' ' && c != '\t') r += c;
    return r;
}

std::string ComDelimitador(const std::string& s) { return rtl::IncludeTrailingPathDelimiter(s); }

}  // namespace

// Names are upper-cased here, on removal and on lookup, so case does not matter; registering a
// name again replaces its text.
void RegistrarRecurso(const std::string& nome, const std::string& conteudo) {
    std::lock_guard<std::mutex> g(gRecursosMutex);
    Recursos()[rtl::UpperCase(nome)] = conteudo;
}

void RemoverRecurso(const std::string& nome) {
    std::lock_guard<std::mutex> g(gRecursosMutex);
    Recursos().erase(rtl::UpperCase(nome));
}

std::string LerRecurso(const std::string& nome) {
    std::lock_guard<std::mutex> g(gRecursosMutex);
    auto it = Recursos().find(rtl::UpperCase(nome));
    if (it == Recursos().end()) throw EBrioDFeException("Recurso não encontrado no programa: " + nome);
    // The text is copied out while the lock is still held, so a later removal cannot affect the
    // caller.
    return it->second;
}

// ---- general ----

TGeralConf::TGeralConf(TConfiguracoes* AOwner) : FConfiguracoes(AOwner) {}
TGeralConf::~TGeralConf() = default;

void TGeralConf::SetSSLLib(TSSLLib valor) {
    FSSLLib = valor;
    FConfiguracoes->Owner()->SSL().SetSSLLib(valor);
}

// The numeric code is derived from the enum's text form, so both fields change together; text that
// is not a number gives 0.
void TGeralConf::SetFormaEmissao(TpcnTipoEmissao valor) {
    FFormaEmissao = valor;
    FFormaEmissaoCodigo = rtl::StrToIntDef(TipoEmissaoToStr(valor), 0);
}

// A configured format counts only if it contains at least one of the markers: "Erro: %MSG%" is
// returned as set, while plain "Erro" or an empty format yields FORMATO_ALERTA_PADRAO.
std::string TGeralConf::FormatoAlerta() const {
    static const char* const marcas[] = {"%TAGNIVEL%", "%TAG%", "%ID%", "%MSG%", "%DESCRICAO%"};
    if (!FFormatoAlerta.empty())
        for (const char* m : marcas)
            if (FFormatoAlerta.find(m) != std::string::npos) return FFormatoAlerta;
    return FORMATO_ALERTA_PADRAO;
}

void TGeralConf::Assign(const TGeralConf& DeGeralConf) {
    SetSSLLib(DeGeralConf.SSLLib());
    SetFormaEmissao(DeGeralConf.FormaEmissao());
    Salvar = DeGeralConf.Salvar;
    ExibirErroSchema = DeGeralConf.ExibirErroSchema;
    // The getter has already resolved the format, so a source without a usable one passes on the
    // default text.
    SetFormatoAlerta(DeGeralConf.FormatoAlerta());
    RetirarAcentos = DeGeralConf.RetirarAcentos;
    RetirarEspacos = DeGeralConf.RetirarEspacos;
    ValidarDigest = DeGeralConf.ValidarDigest;
}

// ---- web services ----

TWebServicesConf::TWebServicesConf(TConfiguracoes* AOwner) : FConfiguracoes(AOwner) {}
TWebServicesConf::~TWebServicesConf() = default;

TDFeSSL* TWebServicesConf::Facade() const { return &FConfiguracoes->Owner()->SSL(); }

void TWebServicesConf::SetUF(const std::string& valor) {
    const int codigo = UFtoCUF(valor);
    // The code must translate back to exactly the text given. An unknown or differently written
    // state is ignored and the previous FUF and FUFCodigo stay as a matching pair.
    if (codigo <= 0 || CUFtoUF(codigo) != valor) return;
    FUF = valor;
    FUFCodigo = codigo;
}

void TWebServicesConf::SetAmbiente(TpcnTipoAmbiente valor) {
    FAmbiente = valor;
    FAmbienteCodigo = rtl::StrToIntDef(TipoAmbienteToStr(valor), 0);
}

// As with the other proxy setters and SetTimeOut, the facade is written only when the value
// differs from the one held here.
void TWebServicesConf::SetProxyHost(const std::string& valor) {
    if (valor == FProxyHost) return;
    FProxyHost = valor;
    Facade()->ProxyHost = valor;
}
void TWebServicesConf::SetProxyPort(const std::string& valor) {
    if (valor == FProxyPort) return;
    FProxyPort = valor;
    Facade()->ProxyPort = valor;
}
void TWebServicesConf::SetProxyUser(const std::string& valor) {
    if (valor == FProxyUser) return;
    FProxyUser = valor;
    Facade()->ProxyUser = valor;
}
void TWebServicesConf::SetProxyPass(const std::string& valor) {
    if (valor == FProxyPass) return;
    FProxyPass = valor;
    Facade()->ProxyPass = valor;
}

// Zero and negative counts become 5; any positive count is kept.
void TWebServicesConf::SetTentativas(int valor) { FTentativas = valor <= 0 ? 5 : valor; }

// 1000 is the floor: 200 becomes 1000, 1500 stays 1500.
void TWebServicesConf::SetIntervaloTentativas(unsigned valor) { FIntervaloTentativas = valor <= 1000 ? 1000 : valor; }

void TWebServicesConf::SetTimeOut(int valor) {
    if (valor == FTimeOut) return;
    FTimeOut = valor;
    Facade()->TimeOut = valor;
}

void TWebServicesConf::Assign(const TWebServicesConf& De) {
    ResourceName = De.ResourceName;
    Visualizar = De.Visualizar;
    SetUF(De.UF());
    SetAmbiente(De.Ambiente());
    SetProxyHost(De.ProxyHost());
    SetProxyPort(De.ProxyPort());
    SetProxyUser(De.ProxyUser());
    SetProxyPass(De.ProxyPass());
    AguardarConsultaRet = De.AguardarConsultaRet;
    SetTentativas(De.Tentativas());
    SetIntervaloTentativas(De.IntervaloTentativas());
    AjustaAguardaConsultaRet = De.AjustaAguardaConsultaRet;
    Salvar = De.Salvar;
    FParams = De.FParams;
}

// A missing file is no error here: the empty result makes LerParams fall back to the built-in
// resource.
std::string TWebServicesConf::LerParamsIniServicos() {
    const std::string arquivo = FConfiguracoes->Arquivos().IniServicos();
    if (arquivo.empty() || !rtl::FileExists(arquivo)) return {};
    return rtl::ReadFileBytes(arquivo);
}

std::string TWebServicesConf::LerParamsInterno() { return LerRecurso(ResourceName); }

// A non-empty ini file replaces the resource entirely; the two are not merged. Without such a
// file, ResourceName must name a registered resource, or LerRecurso throws and FParams keeps its
// old content.
void TWebServicesConf::LerParams() {
    std::string texto = LerParamsIniServicos();
    if (texto.empty()) texto = LerParamsInterno();
    FParams.SetText(texto);
}

// ---- certificates ----

TCertificadosConf::TCertificadosConf(TConfiguracoes* AOwner) : FConfiguracoes(AOwner) {}
TCertificadosConf::~TCertificadosConf() = default;

void TCertificadosConf::SetArquivoPFX(const std::string& valor) {
    if (valor == FArquivoPFX) return;
    FArquivoPFX = valor;
    FConfiguracoes->Owner()->SSL().SetArquivoPFX(valor);
}

void TCertificadosConf::SetDadosPFX(const std::string& valor) {
    if (valor == FDadosPFX) return;
    FDadosPFX = valor;
    FConfiguracoes->Owner()->SSL().SetDadosPFX(valor);
}

void TCertificadosConf::SetNumeroSerie(const std::string& valor) {
    // Normalised before the comparison, so "ab 12 cd" and "AB12CD" are the same serial number and
    // setting one after the other does not reach the SSL object again.
    const std::string v = rtl::Trim(rtl::UpperCase(SemBrancos(valor)));
    if (v == FNumeroSerie) return;
    FNumeroSerie = v;
    FConfiguracoes->Owner()->SSL().SetNumeroSerie(v);
}

// FSenha holds the password combined with FK. Applying CombinarComChave again with the same key
// has to give the plain text back, so the function must be its own inverse.
std::string TCertificadosConf::Senha() const { return CombinarComChave(FSenha, FK); }

void TCertificadosConf::SetSenha(const std::string& valor) {
    // Compared as plain text, since the stored form depends on the key. Senha() still needs the
    // old FK here, so the key may be replaced only after this test, and FSenha must then be
    // rebuilt at once with the new one.
    if (valor == Senha()) return;
    FK = NovaChaveHora();
    FSenha = CombinarComChave(valor, FK);
    // The SSL object receives the plain password, not the combined form.
    FConfiguracoes->Owner()->SSL().SetSenha(valor);
}

void TCertificadosConf::Assign(const TCertificadosConf& De) {
    SetDadosPFX(De.DadosPFX());
    SetSenha(De.Senha());
    SetNumeroSerie(De.NumeroSerie());
    SetArquivoPFX(De.ArquivoPFX());
}

// ---- files ----

TArquivosConf::TArquivosConf(TConfiguracoes* AOwner) : FConfiguracoes(AOwner) {}
TArquivosConf::~TArquivosConf() = default;

// Reading also writes: the default folder, the trimming and the trailing delimiter are stored back
// in the field. That is why this getter is not const and Assign takes its source by non-const
// reference.
std::string TArquivosConf::PathSalvar() {
    if (FPathSalvar.empty()) FPathSalvar = PastaPrograma() + "Docs";
    FPathSalvar = ComDelimitador(rtl::Trim(FPathSalvar));
    return FPathSalvar;
}

std::string TArquivosConf::PathSchemas() {
    if (FPathSchemas.empty()) FPathSchemas = PastaPrograma() + "Schemas";
    FPathSchemas = ComDelimitador(rtl::Trim(FPathSchemas));
    return FPathSchemas;
}

std::string TArquivosConf::IniServicos() {
    // The name is fixed at the first reading, so ResourceName has to be set before that; changing
    // it afterwards does not alter the path.
    if (FIniServicos.empty()) FIniServicos = PastaPrograma() + FConfiguracoes->WebServices().ResourceName + ".ini";
    return FIniServicos;
}

void TArquivosConf::Assign(TArquivosConf& De) {
    SetPathSalvar(De.PathSalvar());
    SetPathSchemas(De.PathSchemas());
    SetIniServicos(De.IniServicos());
    Salvar = De.Salvar;
    AdicionarLiteral = De.AdicionarLiteral;
    SepararPorCNPJ = De.SepararPorCNPJ;
    SepararPorModelo = De.SepararPorModelo;
    SepararPorMes = De.SepararPorMes;
}

// Builds the folder in the order CNPJ, model, month, literal, each level only if its option is on,
// and creates it when missing. The result ends in a delimiter or not depending on what was
// appended, so callers must add one before a file name.
std::string TArquivosConf::GetPath(const std::string& APath, const std::string& ALiteral, const std::string& CNPJ,
                                   rtl::TDateTime Data) {
    std::string dir = APath.empty() ? PathSalvar() : APath;
    if (SepararPorCNPJ) {
        std::string digitos = rtl::OnlyNumber(CNPJ);
        // The certificate is consulted only when the argument has no digits; if it yields none
        // either, the CNPJ level is left out.
        if (digitos.empty()) digitos = rtl::OnlyNumber(FConfiguracoes->Owner()->SSL().CertCNPJ());
        if (!digitos.empty()) dir = ComDelimitador(dir) + digitos;
    }
    if (SepararPorModelo) dir = ComDelimitador(dir) + FConfiguracoes->Owner()->GetNomeModeloDFe();
    if (SepararPorMes) {
        // A zero date means now; a date in May 2024 gives "202405". A path that already contains
        // that text does not get it again.
        const std::string mes = rtl::FormatDateTime("yyyymm", Data == 0 ? rtl::Now() : Data);
        if (dir.find(mes) == std::string::npos) dir = ComDelimitador(dir) + mes;
    }
    if (AdicionarLiteral && !ALiteral.empty() && !rtl::EndsText(ALiteral, dir))
        dir = ComDelimitador(dir) + ALiteral;
    if (!rtl::DirectoryExists(dir) && !rtl::ForceDirectories(dir))
        throw rtl::EInOutError("Não foi possível criar a pasta: " + dir);
    return dir;
}

// ---- tree ----

TConfiguracoes::TConfiguracoes(TBrioDFe* AOwner) : FOwner(AOwner) {
    if (!AOwner) throw EBrioDFeException("Owner de TConfiguracoes deve ser do tipo TBrioDFe");
}

// Explicit resets fix the order in which the groups are destroyed, independent of how the members
// are declared.
TConfiguracoes::~TConfiguracoes() {
    FPGeral.reset();
    FPWebServices.reset();
    FPCertificados.reset();
    FPArquivos.reset();
}

// The constructor only stores the owner; the groups are created here. The flag is set before the
// first creation, so a repeated or nested call returns at once and existing groups are not
// replaced.
void TConfiguracoes::CriarGrupos() {
    if (FGruposCriados) return;
    FGruposCriados = true;
    CriarGeralConf();
    CriarWebServicesConf();
    CriarCertificadosConf();
    CriarArquivosConf();
}

void TConfiguracoes::CriarGeralConf() { FPGeral = std::make_unique<TGeralConf>(this); }
void TConfiguracoes::CriarWebServicesConf() { FPWebServices = std::make_unique<TWebServicesConf>(this); }
void TConfiguracoes::CriarCertificadosConf() { FPCertificados = std::make_unique<TCertificadosConf>(this); }
void TConfiguracoes::CriarArquivosConf() { FPArquivos = std::make_unique<TArquivosConf>(this); }

// Copies through the groups' own Assign, so values reach this object's owner and its SSL object by
// way of the setters. The owner itself is not copied.
void TConfiguracoes::Assign(TConfiguracoes& De) {
    Geral().Assign(De.Geral());
    WebServices().Assign(De.WebServices());
    Certificados().Assign(De.Certificados());
    Arquivos().Assign(De.Arquivos());
}

void TConfiguracoes::LerParams(const std::string& NomeArqParams) {
    // Checked first, so a wrong file name leaves the current parameters untouched.
    if (!rtl::FileExists(NomeArqParams))
        throw EBrioDFeException("Arquivo de Parâmetro não encontrado: " + NomeArqParams);
    WebServices().Params().LoadFromFile(NomeArqParams);
}

}  // namespace dfe
