/*
 * Gives fiscal documents their common ground: settings, the service table, schema files, saving,
 * logging and mail. Public operations that need the settings pass through Inicializar, which
 * builds the tree once and copies its values into the signing facade. A service lookup then goes
 * from the table text to a section, from there to the best version not above the one asked for,
 * and may end at a schema file whose version takes precedence. The table and the list of schema
 * files are kept after their first load. Failures while saving go through GerarException, where
 * the log handler decides between an exception and a plain false.
 */
#include "dfe/BrioDFe.h"

#include <cstdio>
#include <filesystem>
#include <istream>
#include <iterator>

#include "dfe/BrioDFeException.h"
#include "platform/ini/IniFiles.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"

namespace dfe {

namespace {

const char* const kDeclaracaoUTF8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// The search stops after 50 characters, so the same words deeper in the document do not count as a
// declaration.
bool DeclaraUTF8(const std::string& xml) { return rtl::ContainsText(xml.substr(0, 50), "encoding=\"utf-8\""); }

// Addresses separated by `sep`; a text in double quotes is one element.
std::vector<std::string> Enderecos(const std::string& texto) {
    // One semicolon anywhere makes it the separator, and commas then belong to the elements: "A,
    // B; C" gives "A, B" and "C". Without a semicolon "A, B" gives "A" and "B".
    const char sep = texto.find(';') != std::string::npos ? ';' : ',';
    std::vector<std::string> r;
    std::string atual;
    bool aspas = false;
    for (char c : texto) {
        if (c == '"') {
            // The quotes themselves are dropped; they just switch off the separator until the next
            // quote.
            aspas = !aspas;
        } else if (c == sep && !aspas) {
            // Blank elements are skipped, so a doubled or trailing separator adds no empty
            // address.
            if (!rtl::Trim(atual).empty()) r.push_back(rtl::Trim(atual));
            atual.clear();
        } else {
            atual += c;
        }
    }
    if (!rtl::Trim(atual).empty()) r.push_back(rtl::Trim(atual));
    return r;
}

// Drops what lies between "<" and the next ">", so "a<b>c</b>" gives "ac". A ">" outside a tag is
// kept, while a "<" that is never closed drops the rest of the text.
std::string SemTags(const std::string& s) {
    std::string r;
    bool dentro = false;
    for (char c : s) {
        if (c == '<') dentro = true;
        else if (c == '>' && dentro) dentro = false;
        else if (!dentro) r += c;
    }
    return r;
}

}  // namespace

std::string VersaoParaTexto(double versao) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", versao);
    return buf;
}

double TextoParaVersao(const std::string& texto) { return rtl::StrToFloatAnyDef(rtl::Trim(texto), 0); }

TBrioDFe::TBrioDFe() : FSSL(std::make_unique<TDFeSSL>()), FListaDeSchemas(std::make_unique<rtl::TStringList>()) {}

// The facade goes first and the settings after it. Left to the members alone, the order would be
// the reverse of their declaration, with the settings gone before the facade.
TBrioDFe::~TBrioDFe() {
    FSSL.reset();
    FListaDeSchemas.reset();
    FPConfiguracoes.reset();
    FPIniParams.reset();
}

void TBrioDFe::Inicializar() {
    // FInicializando makes a nested call return at once instead of building a second tree. The
    // tree does not exist yet at that point, so an override of CriarConfiguracoes must not call
    // Configuracoes().
    if (FPConfiguracoes || FInicializando) return;
    FInicializando = true;
    try {
        FPConfiguracoes = CriarConfiguracoes();
        FPConfiguracoes->Name = "Configuracoes";
        auto& cert = FPConfiguracoes->Certificados();
        auto& ws = FPConfiguracoes->WebServices();
        // The facade gets these values once, when the tree is made; this method does not copy them
        // again on later calls.
        FSSL->SetArquivoPFX(cert.ArquivoPFX());
        FSSL->SetDadosPFX(cert.DadosPFX());
        FSSL->NameSpaceURI = GetNameSpaceURI();
        FSSL->SetNumeroSerie(cert.NumeroSerie());
        FSSL->SetSenha(cert.Senha());
        FSSL->ProxyHost = ws.ProxyHost();
        FSSL->ProxyPass = ws.ProxyPass();
        FSSL->ProxyPort = ws.ProxyPort();
        FSSL->ProxyUser = ws.ProxyUser();
        FSSL->TimeOut = ws.TimeOut();
        FSSL->SetSSLLib(FPConfiguracoes->Geral().SSLLib());
        FPIniParams = std::make_unique<ini::TMemIniFile>();
        FPIniParamsCarregado = false;
    } catch (...) {
        FInicializando = false;
        // Without the half-configured tree the next call starts over; keeping it would make the
        // test at the top take it for complete.
        FPConfiguracoes.reset();
        throw;
    }
    FInicializando = false;
}

TConfiguracoes& TBrioDFe::Configuracoes() {
    Inicializar();
    return *FPConfiguracoes;
}

TDFeSSL& TBrioDFe::SSL() {
    Inicializar();
    return *FSSL;
}

ini::TMemIniFile& TBrioDFe::IniParams() {
    Inicializar();
    return *FPIniParams;
}

std::unique_ptr<TConfiguracoes> TBrioDFe::CriarConfiguracoes() { return std::make_unique<TConfiguracoes>(this); }

std::string TBrioDFe::GetAbout() { return "BrioDFe Ver: 0.1.0a"; }
std::string TBrioDFe::GetNomeModeloDFe() { return {}; }
std::string TBrioDFe::GetNameSpaceURI() { return {}; }
std::string TBrioDFe::NomeServicoToNomeSchema(const std::string&) { return {}; }

// With flag true a table already loaded is kept. With false it is filled again from Params, but
// LerParams runs just when Params has no lines, so lines already there are reused.
void TBrioDFe::CarregarParametros(bool flag) {
    Inicializar();
    if (flag && FPIniParamsCarregado) return;
    auto& ws = FPConfiguracoes->WebServices();
    if (ws.Params().Count() == 0) ws.LerParams();
    FPIniParams->SetText(ws.Params().Text());
    FPIniParamsCarregado = true;
}

// Versao goes in as the version wanted and comes out as the version found. With keys S_2.00 and
// S_3.10, asking for 4.00 gives 3.10, and asking for 1.00 gives 0 and the URL of the plain key S.
// If the section is missing, URL is empty and Versao stays as it was.
void TBrioDFe::LerServicoChaveDeParams(const std::string& NomeSessao, const std::string& NomeServico, double& Versao,
                                       std::string& URL) {
    URL.clear();
    CarregarParametros(true);
    auto& ini = *FPIniParams;
    if (!ini.SectionExists(NomeSessao)) return;
    double usada = 0;
    std::string chave = NomeServico + "_" + VersaoParaTexto(Versao);
    if (!ini.ReadString(NomeSessao, chave, "").empty()) {
        usada = Versao;
    } else {
        chave.clear();
        rtl::TStringList chaves;
        ini.ReadSection(NomeSessao, chaves);
        const std::string prefixo = NomeServico + "_";
        for (const auto& k : chaves.Items()) {
            if (k.rfind(prefixo, 0) != 0) continue;
            // A longer service name with the same beginning leaves text that is not a number,
            // which reads as 0 and fails the test below.
            const double v = TextoParaVersao(k.substr(prefixo.size()));
            if (v > usada && v <= Versao) {
                usada = v;
                chave = k;
            }
        }
    }
    Versao = usada;
    URL = Versao <= 0 ? ini.ReadString(NomeSessao, NomeServico, "") : ini.ReadString(NomeSessao, chave, "");
}

void TBrioDFe::LerServicoDeParams(const std::string& ModeloDFe, const std::string& UF, TpcnTipoAmbiente TipoAmbiente,
                                  const std::string& NomeServico, double& Versao, std::string& URL) {
    if (ModeloDFe.empty()) throw EBrioDFeException("ModeloDFe não pode ser vazio");
    if (UF.empty()) throw EBrioDFeException("UF não pode ser vazia");
    // For example "NFe_SP_P"; any environment other than taProducao gives the ending "H".
    const std::string sessao = ModeloDFe + "_" + UF + "_" + (TipoAmbiente == taProducao ? "P" : "H");
    // The lookup overwrites its version argument, so the request is kept apart for the second
    // section and for the schema search.
    const double pedida = Versao;
    double v = pedida;
    LerServicoChaveDeParams(sessao, NomeServico, v, URL);
    if (URL.empty()) {
        if (!FPIniParams->SectionExists(sessao))
            throw EBrioDFeException("Sessão \"" + sessao + "\", não encontrada no arquivo \"" +
                                    FPConfiguracoes->WebServices().ResourceName + "\"");
        // A section may name another one in "Usar". It is followed one step, starting again from
        // the version asked for; if that has no address either, URL comes back empty without an
        // exception.
        const std::string usar = FPIniParams->ReadString(sessao, "Usar", "");
        if (!usar.empty()) {
            v = pedida;
            LerServicoChaveDeParams(usar, NomeServico, v, URL);
        }
    }
    // The schema's version replaces the service's when one is found. The base class returns an
    // empty schema name, so this step needs a descendant's override.
    const std::string schema = NomeServicoToNomeSchema(NomeServico);
    if (!schema.empty()) {
        double vs = pedida;
        std::string arq;
        AchaArquivoSchema(schema, vs, arq);
        if (vs > 0) v = vs;
    }
    Versao = v;
}

std::string TBrioDFe::LerURLDeParams(const std::string& ModeloDFe, const std::string& UF,
                                     TpcnTipoAmbiente TipoAmbiente, const std::string& NomeServico,
                                     double VersaoBase) {
    std::string url;
    LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, VersaoBase, url);
    return url;
}

// VersaoBase is a copy that the lookup overwrites, which makes it the result; the address found
// along the way is dropped.
double TBrioDFe::LerVersaoDeParams(const std::string& ModeloDFe, const std::string& UF,
                                   TpcnTipoAmbiente TipoAmbiente, const std::string& NomeServico, double VersaoBase) {
    std::string url;
    LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, VersaoBase, url);
    return VersaoBase;
}

// Looks for the exact version first and then for the highest lower one. Versao comes back as the
// version found, or 0 with ArqSchema empty when there is none. An empty NomeSchema leaves both
// arguments untouched.
void TBrioDFe::AchaArquivoSchema(const std::string& NomeSchema, double& Versao, std::string& ArqSchema) {
    if (NomeSchema.empty()) return;
    ArqSchema.clear();
    const std::string pasta = Configuracoes().Arquivos().PathSchemas();
    // The folder is read once per object, so schema files added later are not seen by it.
    if (!FListaDeSchemasCarregada) {
        FListaDeSchemas->Clear();
        // With the error code a missing folder gives an empty listing instead of a filesystem
        // exception, and so ends in the message below.
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(pasta, ec)) {
            const std::string nome = e.path().filename().string();
            if (e.is_regular_file(ec) && rtl::MatchesMask(nome, "*.xsd")) FListaDeSchemas->Add(nome);
        }
        if (FListaDeSchemas->Count() == 0)
            throw EBrioDFeException("Nenhum arquivo de Schema encontrado na pasta: \r\n" + pasta);
        FListaDeSchemas->Sort();
        FListaDeSchemasCarregada = true;
    }
    // Version 4 of "nfe" gives "nfe_v4.00.xsd"; version 0 gives "nfe.xsd".
    const std::string procurado =
        Versao != 0 ? NomeSchema + "_v" + VersaoParaTexto(Versao) + ".xsd" : NomeSchema + ".xsd";
    for (const auto& nome : FListaDeSchemas->Items())
        if (rtl::SameText(nome, procurado)) {
            // No delimiter is put in between, so the schema path must end with its own.
            ArqSchema = pasta + nome;
            return;
        }
    double melhor = 0;
    std::string arquivo;
    if (Versao > 0) {
        const std::string prefixo = NomeSchema + "_v";
        for (const auto& nome : FListaDeSchemas->Items()) {
            // The 4 is the length of ".xsd"; the size test keeps the unsigned subtraction below
            // from wrapping. For "nfe_v3.10.xsd" it takes 13 - 4 - 5 = 4 characters from position
            // 5, "3.10".
            if (nome.rfind(prefixo, 0) != 0 || nome.size() < prefixo.size() + 4) continue;
            const double v = TextoParaVersao(nome.substr(prefixo.size(), nome.size() - 4 - prefixo.size()));
            if (v > 0 && v > melhor && v <= Versao) {
                melhor = v;
                arquivo = nome;
            }
        }
    }
    Versao = melhor;
    if (!arquivo.empty()) ArqSchema = pasta + arquivo;
}

// The folder comes from NomeArquivo, else from aPath, else from PathSalvar. The result is false
// just when the log handler took the error over; otherwise the error leaves as EBrioDFeException.
bool TBrioDFe::Gravar(const std::string& NomeArquivo, const std::string& ConteudoXML, const std::string& aPath,
                      bool ConteudoEhUTF8) {
    try {
        const std::string nome = rtl::ExtractFileName(NomeArquivo);
        if (nome.empty()) throw EBrioDFeException("Nome de arquivo não informado");
        std::string pasta = rtl::ExtractFilePath(NomeArquivo);
        if (pasta.empty()) pasta = aPath;
        if (pasta.empty()) pasta = Configuracoes().Arquivos().PathSalvar();
        pasta = rtl::IncludeTrailingPathDelimiter(pasta);
        std::string conteudo = rtl::StringReplace(ConteudoXML, "<-><->", "", rtl::rfReplaceAll);
        if (ConteudoEhUTF8) {
            if (!DeclaraUTF8(conteudo)) conteudo = kDeclaracaoUTF8 + conteudo;
        } else if (!DeclaraUTF8(conteudo)) {
            // Text not marked as UTF-8 by the caller is converted from CP1252, unless it declares
            // UTF-8 itself; converting that again would spoil its accented letters.
            conteudo = kDeclaracaoUTF8 + rtl::ToUtf8(conteudo, rtl::TCodePage::CP1252);
        }
        if (!rtl::DirectoryExists(pasta) && !rtl::ForceDirectories(pasta))
            throw rtl::EInOutError("Não foi possível criar a pasta: " + pasta);
        rtl::WriteFileBytes(pasta + nome, conteudo);
        return true;
    } catch (const std::exception& e) {
        GerarException("Erro ao salvar.", &e);
        return false;
    }
}

void TBrioDFe::FazerLog(const std::string& Msg, bool& Tratado) {
    // Cleared first, so with an empty message or no handler the caller sees the error as not
    // handled.
    Tratado = false;
    if (!Msg.empty() && OnGerarLog) OnGerarLog(Msg, Tratado);
}

void TBrioDFe::GerarException(const std::string& Msg, const std::exception* E) {
    std::string texto = Msg;
    // The cause goes on a second line. The "ERRO: " prefix is for the log; the exception carries
    // the text without it.
    if (E) texto += "\r\n" + std::string(E->what());
    bool tratado = false;
    FazerLog("ERRO: " + texto, tratado);
    if (!tratado) throw EBrioDFeException(texto);
}

// Null lists and a null stream are left out of the message; the mail component is the one thing
// required. It is emptied first, so nothing of an earlier message remains.
void TBrioDFe::EnviarEmail(const std::string& sPara, const std::string& sAssunto, const rtl::TStringList* sMensagem,
                           const rtl::TStringList* sCC, const rtl::TStringList* Anexos, std::istream* StreamNFe,
                           const std::string& NomeArq) {
    if (!FMAIL) throw EBrioDFeException("Componente BrioMail não associado");
    FMAIL->Clear();
    for (const auto& e : Enderecos(sPara)) FMAIL->AddAddress(e);
    FMAIL->SetSubject(sAssunto);
    // The body is given twice, as written and without its tags.
    if (sMensagem) FMAIL->SetBody(sMensagem->Text(), SemTags(sMensagem->Text()));
    FMAIL->ClearAttachments();
    if (StreamNFe && !NomeArq.empty()) {
        // The stream may already have been read to its end; clearing its state and rewinding lets
        // the whole content be attached.
        StreamNFe->clear();
        StreamNFe->seekg(0);
        FMAIL->AddAttachment(std::string(std::istreambuf_iterator<char>(*StreamNFe), {}), NomeArq);
    }
    if (Anexos)
        for (const auto& a : Anexos->Items()) FMAIL->AddAttachmentFile(a);
    if (sCC)
        for (const auto& c : sCC->Items()) FMAIL->AddCC(c);
    FMAIL->Send();
}

}  // namespace dfe
