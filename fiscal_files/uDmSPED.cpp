/*
 * Keeps the SPED settings in step between config.ini and memory, owns the two file generators and
 * runs four parameterised queries. The constructor publishes the object in DmSPED and links each
 * query to its provider and client data set; the Dados_ methods then reload one of these sets for
 * new parameters. LeIni fills the setting fields and GravaIni writes the same fields back, so
 * LeIni has to come first, or the field defaults replace what the file held.
 */
#include "fiscal_files/uDmSPED.h"

#include "core/uLibrary.h"
#include "fiscal_files/uRotinas_EFD.h"
#include "fiscal_files/uRotinas_PisCofins.h"
#include "paf/uDmBrio.h"
#include "platform/ini/IniFiles.h"
#include "platform/rtl/Files.h"
#include "platform/validador/BrioValidador.h"

// Null until a module is constructed and again after it is destroyed; with more than one, the
// latest constructed is the one seen here.
TDmSPED* DmSPED = nullptr;

namespace {

const char* const kSPED = "SPED";
const char* const kSPEDPC = "SPEDPC";
const char* const kSENHA = "SENHA";
const char* const kREGIME = "REGIME_APURACAO";

// The set is closed first so that Open runs the query again with the new values. The result tells
// whether there is at least one row; the set stays open either way, and an error raised by Open
// goes on to the caller.
bool Abre(db::TClientDataSet& cds, const std::function<void(db::TParams&)>& params) {
    cds.Close();
    params(cds.Params);
    cds.Open();
    return !cds.IsEmpty();
}

}  // namespace

TDmSPED::TDmSPED() {
    DmSPED = this;
    DataModuleCreate();
}

// The global is cleared only if it still points here, so destroying an older module does not
// unregister a newer one.
TDmSPED::~TDmSPED() {
    DataModuleDestroy();
    if (DmSPED == this) DmSPED = nullptr;
}

std::string TDmSPED::ArquivoIni() { return rtl::ApplicationPath() + "config.ini"; }

// A missing file or key leaves the built-in initial text. The result is already in stored form and
// can go straight into sSenhaAcesso.
std::string TDmSPED::SenhaPadraoCodificada() {
    std::string inicial = "864";
    if (rtl::FileExists(ArquivoIni())) {
        ini::TIniFile arq(ArquivoIni());
        inicial = arq.ReadString(kSENHA, "SENHA_INICIAL", inicial);
    }
    return CodificaTexto(inicial, kChaveSenha);
}

// Run by the constructor. A second call would replace both generators and lose what was set in the
// old ones, such as the progress widgets the fiscal menu hands to oSpedEFD.
void TDmSPED::DataModuleCreate() {
    oSpedEFD = std::make_unique<TSPED_EFD>();
    oSpedPC = std::make_unique<TSPED_PC>();
    LigaCadeia(QryEmpresa, DspEmpresa, CdsEmpresa, "EMPRESA",
               {"select * from empresa", "left outer join config on empresa.id = config.id_empresa",
                "where empresa.id = :pCdEmp"});
    LigaCadeia(QryContador, DspContador, CdsContabil, "CONTADOR",
               {"select * from contador", "where contador.id = :pCodigo"});
    // The grouping gives one row per customer, however many orders fall in the period. The status
    // does not split the groups, because the filter admits a single value. The outer join keeps
    // orders without a matching contact, as a row with null contact fields.
    LigaCadeia(QryClientes, DspClientes, CdsClientes, "CONTATO",
               {"select c.id,c.nome,c.cnpj_cpf,c.insc_rg,c.codcidade,",
                "c.endereco,c.num_end,c.bairro_end,c.uf_end,p.status_nfe from pedido p",
                "left outer join contato c on c.id = p.idcliente", "where p.data_entrega between :pDatai and :pDataf",
                "and p.status_nfe = '100'", "and p.cancelado = 'N'", "and p.idempresa = :pEmpresa",
                "and p.numero_doc is not null", "group by c.id,c.nome,c.cnpj_cpf,c.insc_rg,c.codcidade,",
                "c.endereco,c.num_end,c.bairro_end,c.uf_end,p.status_nfe"});
    // Here the status may be '100' or null and is part of the grouping, so a supplier with
    // purchases of both kinds has two rows.
    LigaCadeia(QryFornecedor, DspFornecedor, CdsFornecedor, "CONTATO",
               {"select c.id,c.nome,c.cnpj_cpf,c.insc_rg,c.codcidade,",
                "c.endereco,c.num_end,c.bairro_end,c.uf_end,cr.status_nfe from compras cr",
                "left outer join contato c on c.id = cr.idfornecedor",
                "where cr.data_emissao between :pDatai and :pDataf",
                "and (cr.status_nfe = '100' or cr.status_nfe is null)", "and cr.cancelado = 'N'",
                "and cr.idempresa = :pEmpresa", "and cr.nota is not null",
                "group by c.id,c.nome,c.cnpj_cpf,c.insc_rg,c.codcidade,",
                "c.endereco,c.num_end,c.bairro_end,c.uf_end,cr.status_nfe"});
}

// Both pointers are null afterwards, and a further call does nothing.
void TDmSPED::DataModuleDestroy() {
    oSpedEFD.reset();
    oSpedPC.reset();
}

bool TDmSPED::Dados_Empresa(int pCodEmpresa) {
    return Abre(CdsEmpresa, [&](db::TParams& p) { p.Add("pCdEmp").SetAsInteger(pCodEmpresa); });
}

bool TDmSPED::Dados_Contador(int pCodigo) {
    return Abre(CdsContabil, [&](db::TParams& p) { p.Add("pCodigo").SetAsInteger(pCodigo); });
}

// Both end dates belong to the period, since "between" is inclusive.
bool TDmSPED::Dados_Clientes(rtl::TDateTime pDatai, rtl::TDateTime pDataf, int pEmpresa) {
    return Abre(CdsClientes, [&](db::TParams& p) {
        p.Add("pDatai").SetAsDate(pDatai);
        p.Add("pDataf").SetAsDate(pDataf);
        p.Add("pEmpresa").SetAsInteger(pEmpresa);
    });
}

bool TDmSPED::Dados_Fornecedores(rtl::TDateTime pDatai, rtl::TDateTime pDataf, int pEmpresa) {
    return Abre(CdsFornecedor, [&](db::TParams& p) {
        p.Add("pDatai").SetAsDate(pDatai);
        p.Add("pDataf").SetAsDate(pDataf);
        p.Add("pEmpresa").SetAsInteger(pEmpresa);
    });
}

// False means either an invalid registration or a check that could not be made: no DmBrio, no
// validator, or an exception. The type, document and state are set before Formatar, whose result
// becomes the document to validate. The validator is shared and keeps these settings afterwards,
// so another user of it must set its own.
bool TDmSPED::Inscricao(const std::string& Inscricao, const std::string& UF) {
    try {
        if (!paf::DmBrio || !paf::DmBrio->BrioValidador1) return false;
        validador::TBrioValidador& v = *paf::DmBrio->BrioValidador1;
        v.TipoDocto = validador::docInscEst;
        v.Documento = Inscricao;
        v.Complemento = UF;
        v.Documento = v.Formatar();
        v.IgnorarChar = "./-";
        return v.Validar();
    } catch (...) {
        return false;
    }
}

void TDmSPED::LeIni() {
    const std::string arquivo = ArquivoIni();
    // A missing file gives every default and is not created here.
    ini::TMemIniFile arq(rtl::FileExists(arquivo) ? arquivo : std::string());
    // ArqIni points to a local object, so it has to be null again before the method returns, and
    // nobody may keep a copy.
    ArqIni = &arq;
    sCOD_VER = arq.ReadInteger(kSPED, "COD_VER", 0);
    sCOD_FIN = arq.ReadInteger(kSPED, "COD_FIN", 0);
    sPERFIL = arq.ReadInteger(kSPED, "PERFIL", 0);
    sINDICADOR = arq.ReadInteger(kSPED, "INDICADOR", 0);
    sBUF_LINHA = arq.ReadString(kSPED, "BUF_LINHA", "1000");
    sBUF_NOTA = arq.ReadString(kSPED, "BUF_NOTA", "1000");
    sNOTA = arq.ReadString(kSPED, "NOTA", "10");
    sPATH = arq.ReadString(kSPED, "PATH", "C:\\");
    sCodRec = arq.ReadString(kSPED, "CODREC", "");
    sTruncado = arq.ReadBool(kSPED, "TRUNCADO", false);
    sExibeEFD = arq.ReadBool(kSPED, "EXIBE_EFD", true);
    sExibeCont = arq.ReadBool(kSPED, "EXIBE_CONT", true);
    sSenhaAcesso = arq.ReadString(kSENHA, "PASSWORD", "");
    sCOD_VERPC = arq.ReadInteger(kSPEDPC, "COD_VERPC", 0);
    sSitEspecial = arq.ReadInteger(kSPEDPC, "SITESPECIAL", 0);
    sIndicadorPC = arq.ReadInteger(kSPEDPC, "INDICADORPC", 0);
    sTpEscrituracao = arq.ReadInteger(kSPEDPC, "TPESCRITURACAO", 0);
    sEscrituracao = arq.ReadInteger(kSPEDPC, "ESCRITURACAO", 0);
    sNatureza = arq.ReadInteger(kSPEDPC, "NATUREZA", 0);
    // Applied after the read, so an absent and an empty password are treated alike. The default
    // stays in memory until GravaIni writes it.
    if (sSenhaAcesso.empty()) sSenhaAcesso = SenhaPadraoCodificada();
    sIncidencia = arq.ReadInteger(kREGIME, "INCIDENCIA", 0);
    sAproCred = arq.ReadInteger(kREGIME, "APROPRIACRED", 0);
    sContrApur = arq.ReadInteger(kREGIME, "CONTROLEAPUR", 0);
    sEscrApur = arq.ReadInteger(kREGIME, "ESCRITURAAPUR", 0);
    ArqIni = nullptr;
}

void TDmSPED::GravaIni() {
    // Covers a password that was cleared or never loaded, so that the file does not receive an
    // empty one.
    if (sSenhaAcesso.empty()) sSenhaAcesso = SenhaPadraoCodificada();
    // Written in memory and saved once (temp name + rename): the other
    // sections of the file stay as they were.
    ini::TMemIniFile arq(ArquivoIni());
    ArqIni = &arq;
    // Sections and key names must match those in LeIni; a setting added to one method needs its
    // line in the other.
    arq.WriteInteger(kSPED, "COD_VER", sCOD_VER);
    arq.WriteInteger(kSPED, "COD_FIN", sCOD_FIN);
    arq.WriteInteger(kSPED, "PERFIL", sPERFIL);
    arq.WriteInteger(kSPED, "INDICADOR", sINDICADOR);
    arq.WriteString(kSPED, "BUF_LINHA", sBUF_LINHA);
    arq.WriteString(kSPED, "BUF_NOTA", sBUF_NOTA);
    arq.WriteString(kSPED, "NOTA", sNOTA);
    arq.WriteString(kSPED, "PATH", sPATH);
    arq.WriteString(kSPED, "CODREC", sCodRec);
    arq.WriteBool(kSPED, "EXIBE_EFD", sExibeEFD);
    arq.WriteBool(kSPED, "EXIBE_CONT", sExibeCont);
    arq.WriteBool(kSPED, "TRUNCADO", sTruncado);
    arq.WriteString(kSENHA, "PASSWORD", sSenhaAcesso);
    arq.WriteInteger(kSPEDPC, "COD_VERPC", sCOD_VERPC);
    arq.WriteInteger(kSPEDPC, "SITESPECIAL", sSitEspecial);
    arq.WriteInteger(kSPEDPC, "INDICADORPC", sIndicadorPC);
    arq.WriteInteger(kSPEDPC, "TPESCRITURACAO", sTpEscrituracao);
    arq.WriteInteger(kSPEDPC, "ESCRITURACAO", sEscrituracao);
    arq.WriteInteger(kSPEDPC, "NATUREZA", sNatureza);
    arq.WriteInteger(kREGIME, "INCIDENCIA", sIncidencia);
    arq.WriteInteger(kREGIME, "APROPRIACRED", sAproCred);
    arq.WriteInteger(kREGIME, "CONTROLEAPUR", sContrApur);
    arq.WriteInteger(kREGIME, "ESCRITURAAPUR", sEscrApur);
    // The Write calls above change only memory; the disk is touched here. On failure ArqIni is
    // cleared before arq is destroyed, and the exception goes on so that the caller learns the
    // settings were not saved.
    try {
        arq.UpdateFile();
    } catch (...) {
        ArqIni = nullptr;
        throw;
    }
    ArqIni = nullptr;
}
