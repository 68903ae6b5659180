/*
 * Holds the program's shared settings and the helpers built on them: data-base access, record
 * digests, text, date and document routines, window helpers and the look-ups of stock, orders and
 * fuel nozzles. Nearly all SQL here runs through a TConsulta, which takes its connection from
 * Conexao(), so ConexaoGlobal has to be set before a look-up is called. Saves go from GravaDataSet
 * to GravaDataSetSemAviso, which starts a transaction, posts and applies the changes, then
 * commits, or rolls back and turns the exception into a message for the user. IdEmpresa narrows
 * many of the queries to one company, and TotalizaCaixaDia leaves its results in globals instead
 * of returning them.
 */
#include "core/uLibrary.h"

#include "core/uDmQuendor.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTableView>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>

#include "platform/crypto/Digest.h"
#include "platform/db/SqlExpr.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/validador/BrioValidador.h"

// Describes the transaction started last. IniciaTransacao overwrites it on each call, so code that
// must end its own transaction has to keep a copy.
db::TTransactionDesc TransacaoGlobal;
// Not owned here. While it is null, Conexao() throws, whereas LigaCadeia hands the null on to the
// query.
db::TSQLConnection* ConexaoGlobal = nullptr;
// Company whose rows the stock, stock-closing, registro61 and last-order queries read; it is taken
// at the time of the call, so changing it affects the next query at once.
int IdEmpresa = 0;
int TipoEmpresa = 0;
int TipoComissao = 0;
double MargemLucro = 0;
int TipoCalcPerc = 0;
std::string AtualizarPreco;
std::string EstoqueNegativo;
std::string PermitirValorNegativo;
std::string NumPedSeq;
std::string ControlarEstComp;
std::string VerificaGTIN;
std::string GerarGTIN;
// VerificaPermissao compares this name, in upper case, with the one stored beside each permission.
std::string NomeAplicacao;
int IdPerfilUsuario = 0;
int TipoUsuario = 0;
// This total and the debit one below are reset and filled by TotalizaCaixaDia, so they hold the
// day and till of its last call.
rtl::Currency TotalCreditoCaixa;
rtl::Currency TotalDebitoCaixa;
int TipoEmissor = 0;
rtl::TDateTime DataDocumentoECF = 0;
rtl::TDateTime HoraDocumentoECF = 0;
TClienteCupom ClienteCupom;
TDadosECF DadosECF;
TAbastecimento AbastecimentoAtual;
// Null until CriaDataSetEncerrantes runs. A further call destroys the old data set and puts a new
// one in its place, so no pointer to it may be kept across that call.
std::unique_ptr<db::TClientDataSet> DataSetEncerrantes;
std::unique_ptr<db::TClientDataSet> DataSetBicos;

namespace {

// Draws the ids of the program's transactions, seeded once from the clock
// (seeding it again for every save only cost time).
std::mt19937& Random() {
    // Static, so that successive draws continue one sequence; a generator built anew on each call
    // would depend on the clock alone.
    static std::mt19937 generator(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return generator;
}

// Turns a missing connection into an exception with a readable text, so the callers need no null
// test of their own.
db::TSQLConnection& Conexao() {
    if (!ConexaoGlobal) throw rtl::Exception("Sem conexão com o banco de dados");
    return *ConexaoGlobal;
}

using Consulta = TConsulta;

// Builds an in-memory table from name, type and size. The size matters for the text fields; the
// numeric ones pass 0.
std::unique_ptr<db::TClientDataSet> NovoDataSet(
    std::initializer_list<std::tuple<const char*, db::TFieldType, int>> fields) {
    auto ds = std::make_unique<db::TClientDataSet>();
    // The definitions have to be complete before CreateDataSet, which builds the table's structure
    // from them.
    for (const auto& [name, type, size] : fields) ds->FieldDefs().Add(name, type, size);
    if (!ds->Active()) ds->CreateDataSet();
    ds->EmptyDataSet();
    return ds;
}

}  // namespace

// Each item becomes one line of the SQL text. Callers may add further lines to q.SQL before
// opening it, which is how the optional conditions below are attached.
TConsulta::TConsulta(std::initializer_list<const char*> lines) : q(&Conexao()) {
    for (const char* l : lines) q.SQL.Add(l);
}

// Wires query, provider and client data set into one chain. The provider and the client data set
// keep the addresses of the objects passed in, so qry and dsp must live as long as cds is used.
void LigaCadeia(db::TSQLQuery& qry, db::TDataSetProvider& dsp, db::TClientDataSet& cds, const char* tabela,
                std::initializer_list<const char*> sql) {
    qry.SQLConnection = ConexaoGlobal;
    qry.SQL.Clear();
    for (const char* l : sql) qry.SQL.Add(l);
    dsp.DataSet = &qry;
    // Updates and deletes find their row by the key fields alone; the old values of the other
    // columns take no part in the search.
    dsp.UpdateMode = db::TUpdateMode::upWhereKeyOnly;
    if (tabela) {
        // Copied into a string that the handler captures by value, because the handler runs long
        // after this call, when the caller's pointer may no longer be valid.
        const std::string nome = tabela;
        dsp.OnGetTableName = [nome](db::TDataSetProvider&, db::TDataSet&, std::string& t) { t = nome; };
    }
    cds.Provider = &dsp;
}

// Runs a new SQL text through a chain already wired by LigaCadeia, and returns whether it brought
// at least one row. The params callback sets values on the query, after the text is in place and
// before the opening.
bool ReabreDataSet(db::TClientDataSet& cds, const std::vector<std::string>& lines,
                   const std::function<void(db::TSQLQuery&)>& params) {
    cds.Close();
    // Checked after the closing, so on this exception cds is left closed.
    if (!cds.Provider || !cds.Provider->DataSet) throw db::EDatabaseError("Missing data provider or data packet");
    db::TSQLQuery& q = *cds.Provider->DataSet;
    // The query is closed before its text is replaced, since the former result belongs to the
    // former SQL.
    q.Close();
    q.SQL.Clear();
    for (const std::string& l : lines) q.SQL.Add(l);
    // Parameters kept from the former text are dropped here; the new values go to the query
    // itself, not to cds.
    cds.Params.Clear();
    if (params) params(q);
    cds.Open();
    return !cds.IsEmpty();
}

// ---------------------------------------------------------------- global state

void CriaDataSetEncerrantes() {
    // The six columns are the ones CarregaEncerrantesPedido fills by name, so a renamed column has
    // to be changed in both places.
    DataSetEncerrantes = NovoDataSet({{"TANQUE", db::TFieldType::ftInteger, 0},
                                      {"BOMBA", db::TFieldType::ftInteger, 0},
                                      {"BICO", db::TFieldType::ftString, 2},
                                      {"EI", db::TFieldType::ftFloat, 0},
                                      {"EF", db::TFieldType::ftFloat, 0},
                                      {"AUTO", db::TFieldType::ftString, 1}});
}

void CriaDataSetBicos() {
    DataSetBicos = NovoDataSet({{"TANQUE", db::TFieldType::ftInteger, 0},
                                {"BOMBA", db::TFieldType::ftInteger, 0},
                                {"BICO", db::TFieldType::ftString, 2}});
}

// Cuts the folder and the last extension: "/opt/loja/Caixa.exe" gives "Caixa" and "a.b.c" gives
// "a.b". A name whose only dot comes first, such as ".exe", stays whole, as cutting it would leave
// nothing.
std::string NomeDaAplicacao(const std::string& exeName) {
    const std::string name = rtl::ExtractFileName(exeName);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// ---------------------------------------------------------------- data access

void IniciaTransacao() {
    // Both ends of the range can be drawn. The id only labels the transaction; nothing here
    // compares it with the ids of others still open.
    std::uniform_int_distribution<uint32_t> range(0, 65634);
    TransacaoGlobal.TransactionID = range(Random());
    TransacaoGlobal.IsolationLevel = db::xilREADCOMMITTED;
    // The transaction stays open on return. The caller has to end it with the description found in
    // TransacaoGlobal, copied before other code can start another one.
    Conexao().StartTransaction(TransacaoGlobal);
}

// Saves the pending edit and the change log in one transaction and shows nothing. On failure it
// returns false with the raw error in erro and the text for the user in aviso; on success both are
// left as they were.
bool GravaDataSetSemAviso(db::TClientDataSet& dataSet, std::string& erro, std::string& aviso) {
    bool started = false;
    // A save run from inside another one (a BeforePost that saves) overwrites
    // TransacaoGlobal: each save ends the transaction it started itself.
    db::TTransactionDesc propria;
    try {
        IniciaTransacao();
        // Copied before Post, since an event fired by Post may save another data set and overwrite
        // TransacaoGlobal.
        propria = TransacaoGlobal;
        // Set only once the transaction exists, so a failure to start one does not lead to a
        // rollback of somebody else's.
        started = true;
        if (dataSet.Active()) {
            // A record still being edited is not in the change log yet; posting puts it there, so
            // ChangeCount below sees it.
            if (dataSet.State() == db::TDataSetState::dsEdit || dataSet.State() == db::TDataSetState::dsInsert)
                dataSet.Post();
            // The 0 is the number of refused rows tolerated. With an empty change log the call is
            // skipped, and the transaction is still committed so that it does not stay open.
            if (dataSet.ChangeCount() > 0) dataSet.ApplyUpdates(0);
        }
        Conexao().Commit(propria);
        return true;
    } catch (const std::exception& e) {
        // Nothing of a failed save stays: its transaction is undone, the change log kept.
        if (started && ConexaoGlobal && ConexaoGlobal->InTransaction()) {
            // A rollback that fails as well is swallowed, so that the first error, the one that
            // explains the failure, is what reaches the caller.
            try {
                ConexaoGlobal->Rollback(propria);
            } catch (const std::exception&) {
            }
        }
        erro = e.what();
        aviso = MensagemFalhaGravacao(e);
        return false;
    }
}

// The form of the save for screens: the user sees the message here, so a caller getting false
// needs only to stop, not to report again.
bool GravaDataSet(db::TClientDataSet& dataSet) {
    std::string erro, aviso;
    if (GravaDataSetSemAviso(dataSet, erro, aviso)) return true;
    ui::ShowMessage(aviso);
    return false;
}

// Needs the raw text from erro. The Portuguese message that MensagemFalhaGravacao gives for a lock
// contains none of these phrases. Case is ignored, so "Deadlock" matches too.
bool ConflitoDeTrava(const std::string& erro) {
    const std::string e = rtl::LowerCase(erro);
    return e.find("deadlock") != std::string::npos || e.find("update conflicts") != std::string::npos ||
           e.find("lock conflict") != std::string::npos || e.find("lock time-out") != std::string::npos;
}

// Picks the text in three steps: an exception from outside the data base speaks for itself, a
// Firebird refusal is mapped by its kind, and the rest falls to the general message at the end.
std::string MensagemFalhaGravacao(const std::exception& e) {
    const auto* banco = dynamic_cast<const db::EDatabaseError*>(&e);
    if (!banco) return e.what();
    // The data base's own text is for support, not for the counter.
    std::fprintf(stderr, "gravação recusada pelo banco de dados: %s\n", e.what());
    const auto* fb = dynamic_cast<const db::EFirebirdError*>(&e);
    // A data-base error that is not a Firebird one has no kind to ask for, so it goes through
    // frOutra to the tests after the switch.
    switch (fb ? fb->Recusa() : db::TFirebirdRecusa::frOutra) {
        case db::TFirebirdRecusa::frDuplicada:
            return "Já existe um registro gravado com este código. Cancele (F5) e inclua o registro "
                   "novamente para receber um novo código, ou informe outro código.";
        case db::TFirebirdRecusa::frReferencia:
            return "Este registro está ligado a outros dados do sistema (ou cita um registro que não "
                   "existe) e não pode ser gravado assim. Confira os códigos informados.";
        case db::TFirebirdRecusa::frObrigatorio:
            return "Um campo obrigatório não foi preenchido ou tem um valor não permitido. Preencha os "
                   "campos e confirme novamente.";
        case db::TFirebirdRecusa::frTamanho:
            return "Um dos valores informados é maior do que o campo permite. Corrija-o e confirme "
                   "novamente.";
        case db::TFirebirdRecusa::frBloqueio:
            return "Este registro está sendo alterado em outro caixa ou tela. Aguarde um momento e "
                   "confirme novamente.";
        case db::TFirebirdRecusa::frRegra:
            // A rule of the shop's data base speaks for itself.
            if (!fb->TextoDaRegra().empty()) return fb->TextoDaRegra();
            // A rule without a text of its own ends in the general message, so the user is not
            // shown an empty box.
            break;
        case db::TFirebirdRecusa::frOutra: break;
    }
    // Errors raised by the data layer itself carry no refusal kind, so a row changed or gone in
    // the meantime can only be told by its wording.
    if (!fb && std::string(e.what()).find("changed by another user") != std::string::npos)
        return "Este registro foi alterado ou excluído em outro caixa ou tela. Feche esta tela, abra-a "
               "de novo e refaça a alteração.";
    return "Não foi possível gravar os dados no banco de dados. Confira os dados informados e tente "
           "novamente; se o problema continuar, chame o suporte técnico.";
}

namespace {

// Moves the generator named stem plus "_ID" by passo and returns its new value. Firebird does not
// take generators back on a rollback, so a drawn number is gone even if the save fails, and gaps
// in the ids are normal.
int64_t MoveGerador(const std::string& stem, int passo) {
    // A generator's name cannot be passed as a parameter and goes into the SQL text itself, hence
    // the check that it is a plain identifier. With "_ID" added the name has at most 63
    // characters.
    if (!db::IsValidIdentifier(stem) || stem.size() > 60)
        throw rtl::Exception("Nome de gerador inválido: \"" + stem + "\"");
    db::TSQLQuery q(&Conexao());
    // RDB$DATABASE holds exactly one row, so GEN_ID is evaluated once; on a table with more rows
    // the generator would move once for each.
    q.SQL.Add("SELECT GEN_ID(" + stem + "_ID," + std::to_string(passo) + ") FROM RDB$DATABASE");
    q.Open();
    return q.Fields(0).AsLargeInt();
}

}  // namespace

// One trip to the data base for each id. GeraIDEmBloco spares most of those trips where many ids
// are needed.
int GeraID(const std::string& stem) { return static_cast<int>(MoveGerador(stem, 1)); }

// Reserves 50 ids at a time and hands them out from memory. With the generator at 100, the first
// call moves it to 150 and returns 101, the next 49 calls return 102 to 150, and the one after
// draws again. Ids left in a block when the program ends are never used, and ids from several
// tills do not follow the order in time.
int GeraIDEmBloco(const std::string& stem) {
    constexpr int kIdsPorBloco = 50;
    struct TBloco {
        uint64_t anexo = 0;  // the attachment the ids were drawn on
        // The last id lies below the next one, which marks the block as empty, so the first use of
        // a stem draws from the data base.
        int64_t proximo = 0, ultimo = -1;
    };
    static std::mutex guarda;
    static std::map<std::string, TBloco> blocos;
    const uint64_t anexo = Conexao().Attachment();
    // Held during the draw too; otherwise two threads finding the block empty could both replace
    // it, or be given the same id.
    std::lock_guard<std::mutex> trava(guarda);
    // The key is in upper case because Firebird ignores the case of unquoted names: "pedido" and
    // "PEDIDO" move one generator and must share one block.
    TBloco& b = blocos[rtl::UpperCase(stem)];
    // Ids drawn on another attachment are dropped even if some remain, since after a reconnection
    // they may belong to a different data base.
    if (b.anexo != anexo || b.proximo > b.ultimo) {
        // If this throws, the block keeps its old state and the next call tries the draw again.
        const int64_t ultimo = MoveGerador(stem, kIdsPorBloco);
        // GEN_ID returned the end of the block: 150 - 50 + 1 = 101 is its first id.
        b = TBloco{anexo, ultimo - kIdsPorBloco + 1, ultimo};
    }
    return static_cast<int>(b.proximo++);
}

std::string TextoMD5Registro(const db::TDataSet& dataSet) { return TextoMD5Registro(dataSet, dataSet.FieldCount()); }

// Joins the values of the first campos fields, in field order and with nothing between them. The
// digests stored in the tables were made from this text, so a change in the order, in a format or
// in how a null is written makes existing rows fail the check. A campos above the field count is
// cut to it.
std::string TextoMD5Registro(const db::TDataSet& dataSet, int campos) {
    std::string input;
    for (int i = 0; i < std::min(campos, dataSet.FieldCount()); ++i) {
        const db::TField& f = dataSet.Fields(i);
        const std::string& name = f.FieldName();
        // MD5REGISTRO holds the digest itself and cannot be part of what it covers; the two other
        // names are left out of the text in the same way.
        if (rtl::SameText(name, "MD5REGISTRO") || rtl::SameText(name, "COO_1") || rtl::SameText(name, "CCF_1")) continue;
        switch (f.DataType()) {
            case db::TFieldType::ftString:
            // Trimmed, so the blanks that pad a fixed-length column do not change the digest.
            case db::TFieldType::ftFixedChar: input += rtl::Trim(f.AsString()); break;
            // A null counts as 0 here and in the decimal types, so a null and a stored zero give
            // the same text.
            case db::TFieldType::ftInteger: input += rtl::IntToStr(f.IsNull() ? 0 : f.AsLargeInt()); break;
            case db::TFieldType::ftFloat:
            case db::TFieldType::ftCurrency:
            case db::TFieldType::ftBCD: input += f.IsNull() ? "0" : rtl::FloatToStr(f.AsFloat()); break;
            case db::TFieldType::ftDate:
            case db::TFieldType::ftTime:
            case db::TFieldType::ftTimeStamp:
            // A null date is written as the date of value 0, not as an empty text.
            case db::TFieldType::ftDateTime: input += rtl::DateTimeToStr(f.IsNull() ? 0.0 : f.AsDateTime()); break;
            default: break;  // memo, blob, small and large integers, boolean
        }
    }
    return input;
}

std::string GeraMD5Registro(const db::TDataSet& dataSet) { return MD5Texto(TextoMD5Registro(dataSet)); }
std::string GeraMD5Registro(const db::TDataSet& dataSet, int campos) {
    return MD5Texto(TextoMD5Registro(dataSet, campos));
}

// The campos given here must equal the count used when the digest was stored, or an untouched row
// fails. Both sides are trimmed because the column may come back padded with blanks.
bool MD5RegistroConfere(const db::TDataSet& dataSet, int campos) {
    return rtl::Trim(dataSet.FieldByName("MD5REGISTRO").AsString()) == rtl::Trim(GeraMD5Registro(dataSet, campos));
}
std::string MD5Texto(const std::string& text) { return crypto::MD5HexOneByte(text); }

// Recomputes the digest of one row of the table chosen by pTipo and compares it with the stored
// one. In the tables marked as child, pID is the parent's id and pID1 the row's own; elsewhere
// pID1 plays no part, except in kind 4, which receives both.
bool VerificaMD5RegistroTabela(int pTipo, int pID, int pID1) {
    struct Kind {
        int tipo;
        const char* select;
        const char* where;
        // True where the where clause can bring several rows, so the wanted one has to be located
        // by its ID after the opening.
        bool child;
    };
    static const Kind kinds[] = {
        {0, "select * from pedido", "where pedido.id = :pID", false},
        {1, "select * from pedido_itens", "where pedido_itens.idpedido = :pID", true},
        {2, "select * from produtos", "where produtos.id = :pID", false},
        {3, "select * from produtos", "where produtos.id = :pID", false},
        {5, "select * from registro60m", "where registro60m.id = :pID", false},
        {6, "select * from registro60a", "where registro60a.id_reg60m = :pID", true},
        {7, "select * from controledocecf", "where controledocecf.id = :pID", false},
        {8, "select * from pedido_formapag", "where pedido_formapag.idpedido = :pID", true},
        {9, "select * from abastecimentos", "where abastecimentos.id = :pID", false},
        {10, "select * from paf_registro_a2 a", "where a.id = :pid", false},
    };
    // The technical data are checked over the commerce module's own data set;
    // without the module there is nothing to check them with.
    if (pTipo == 4) return DmQuendor && DmQuendor->VerificaMD5Registro(4, pID, pID1);
    for (const Kind& k : kinds) {
        if (k.tipo != pTipo) continue;
        Consulta c({k.select, k.where});
        // Set by position, because the parameter is not spelled the same way in each of the texts
        // above.
        c.q.Params()[0].SetAsInteger(pID);
        c.q.Open();
        // A row of the parent that is not there: the first one is checked.
        if (k.child && !c.q.Locate("ID", db::TValue{int64_t{pID1}})) c.q.First();
        // select * brings the columns in table order and they all enter the digest, with no campos
        // limit, so a column added to one of these tables changes the result for its rows.
        const std::string stored = rtl::Trim(c.F("MD5REGISTRO").AsString());
        return stored == rtl::Trim(GeraMD5Registro(c.q));
    }
    // Reached for a pTipo that is not in the table: there is no digest to compare, and the answer
    // is true.
    return true;
}

// Sums the day's till movements by their D or C mark into the two global totals. A pIDCaixa of 0
// or less takes all tills together.
void TotalizaCaixaDia(rtl::TDateTime pData, int pIDCaixa) {
    Consulta c({"select caixa_mov.dc,sum(caixa_mov.valor) from caixa_mov", "where caixa_mov.data_mov = :pData"});
    if (pIDCaixa > 0) c.q.SQL.Add("and caixa_mov.id_caixa = :pIDCaixa");
    c.q.SQL.Add("group by caixa_mov.dc");
    // The time of day is cut off, so a caller may pass the current moment and still match the
    // movements of that day.
    c.P("pData").SetAsDateTime(rtl::DateOf(pData));
    if (pIDCaixa > 0) c.P("pIDCaixa").SetAsInteger(pIDCaixa);
    c.q.Open();
    // Reset before the loop, because a side without movements brings no group: a day with credits
    // only would otherwise keep the debit of an earlier call.
    TotalCreditoCaixa = rtl::Currency(0.0);
    TotalDebitoCaixa = rtl::Currency(0.0);
    for (c.q.First(); !c.q.Eof(); c.q.Next()) {
        // Trimmed in case the column is padded with blanks. A mark other than D or C enters
        // neither total.
        const std::string dc = rtl::Trim(c.q.Fields(0).AsString());
        const rtl::Currency soma(c.q.Fields(1).IsNull() ? 0.0 : c.q.Fields(1).AsFloat());
        if (dc == "D") TotalDebitoCaixa += soma;
        else if (dc == "C") TotalCreditoCaixa += soma;
    }
}

// ---------------------------------------------------------------- text and numbers

std::string ZerosEsquerda(const std::string& text, int width) {
    // Trims first, then pads: "7" with width 3 gives "007". A longer text is returned whole, so
    // "1234" with width 3 stays "1234"; the width is a minimum and not a limit.
    const std::string t = rtl::Trim(text);
    const int len = static_cast<int>(rtl::Length(t));
    return len >= width ? t : rtl::StringOfChar('0', width - len) + t;
}

// Mode 0 puts the blanks on the left and mode 1 on the right: "ab" in mode 0 with width 5 gets
// three blanks before it. Another mode, or a text already wide enough, comes back unchanged and
// uncut.
std::string CompletaEspacos(const std::string& text, int mode, int width) {
    const int len = static_cast<int>(rtl::Length(text));
    if (len >= width || (mode != 0 && mode != 1)) return text;
    return mode == 0 ? rtl::StringOfChar(' ', width - len) + text : text + rtl::StringOfChar(' ', width - len);
}

std::string CompletaInterrogacao(const std::string& text, int n) {
    std::string out = rtl::LeftStr(text, n);
    const int len = static_cast<int>(rtl::Length(out));
    if (len < n) out += rtl::StringOfChar('?', n - len);
    return out;
}

std::string SomenteNumeros(const std::string& text) { return rtl::OnlyNumber(text); }

std::string SubstituiCaractere(const std::string& text, const std::string& character, const std::string& replacement) {
    // An empty search text occurs nowhere in particular, so the text is returned before the
    // replacement is tried.
    if (character.empty()) return text;
    return rtl::StringReplace(text, character, replacement, rtl::rfReplaceAll);
}

std::string RemoveEComercial(const std::string& text) { return rtl::StringReplace(text, "&", "", rtl::rfReplaceAll); }

// Builds a mask with one 0 for each decimal and pads on the left: 12.5 with width 8 and 2 decimals
// is five characters long after formatting and gets three blanks before it. With decimals at 0 or
// below no separator is written.
std::string FormataValorDireita(int width, int decimals, double value) {
    const std::string mask = decimals > 0 ? "0." + rtl::StringOfChar('0', decimals) : "0";
    return CompletaEspacos(rtl::FormatFloat(mask, value), 0, width);
}

// Gives the factor to multiply a price by: "P" with 10 is (100 + 10) / 100 = 1.1 and "N" with 10
// is 0.9. Another kind gives 0, which would turn the product into zero, so the kind has to be
// settled before the call.
double FatorPercentual(const std::string& kind, double percent) {
    if (kind == "P") return (100 + percent) / 100;
    if (kind == "N") return (100 - percent) / 100;
    return 0;
}

// Cuts digits from the decimal text instead of multiplying and truncating: 1.15 * 100 is
// 114.99999999999999 in binary and would become 1.14, while the text "1.15" stays as it is.
// Nothing is rounded, so 2.999 with n = 2 gives 2.99.
rtl::Currency TruncaDecimais(int n, double value) {
    std::string text = rtl::FloatToStr(value);
    // In exponent form the digits after the separator are not the decimals of the value, so
    // cutting the text would be wrong; the number itself is truncated instead.
    if (text.find('E') != std::string::npos) return rtl::Currency(rtl::TruncTo(value, n));
    const size_t sep = text.find(rtl::FormatSettings().DecimalSeparator);
    // With n = 2, "3.14159" has its separator at 1 and is cut to four characters, "3.14". With n =
    // 0 the separator goes as well, so "12.7" becomes "12". Texts with n decimals or fewer are not
    // touched.
    if (sep != std::string::npos && text.size() > sep + 1 + static_cast<size_t>(n))
        text.resize(n > 0 ? sep + 1 + static_cast<size_t>(n) : sep);
    return rtl::Currency(rtl::StrToFloat(text));
}

// Returns the i-th number of a text like "12/34", counted from 1. Positions outside are pulled to
// the nearest end: 0 gives 12 and 5 gives 34.
int ExtraiNumeroBarra(int i, const std::string& text) {
    std::vector<std::string> parts = rtl::SplitString(text, "/");
    // Keeps at least one part, so the index computed below is valid and the subtraction cannot
    // wrap.
    if (parts.empty()) parts.emplace_back();
    const size_t index = i < 1 ? 0 : std::min(parts.size(), static_cast<size_t>(i)) - 1;
    return rtl::StrToInt(parts[index]);
}

std::string FormataEncerrante(double value) {
    const std::string s = ZerosEsquerda(rtl::FormatFloat("0.000", value), 9);
    return rtl::Copy(s, 1, 2) + "." + rtl::Copy(s, 3, 7);
}

// XORs each byte with the key, so a second call with the same key gives the text back, as far as
// its characters exist in the one-byte set. With key 1, "A" (65) becomes "@" (64) and then "A"
// again.
std::string CodificaTexto(const std::string& text, unsigned char key) {
    // One byte per character, as the stored values are kept (WIN1252).
    std::string bytes = rtl::Utf8ToAnsi(text);
    for (char& c : bytes) c = static_cast<char>(static_cast<unsigned char>(c) ^ key);
    return rtl::AnsiToUtf8(bytes);
}

// ---------------------------------------------------------------- dates

rtl::TDateTime DataAtual() { return rtl::Date(); }
// A date-time counts days, so its fraction is the time of day: 0.5 is noon. The date part of the
// result is zero.
rtl::TDateTime HoraAtual() { return rtl::Frac(rtl::Now()); }

// Only the day changes; the time of day is kept. For a whole-day range the caller has to cut it
// off or set it.
rtl::TDateTime PrimeiroDiaMes(rtl::TDateTime value) {
    return rtl::EncodeDate(rtl::YearOf(value), rtl::MonthOf(value), 1) + rtl::TimeOf(value);
}

rtl::TDateTime UltimoDiaMes(rtl::TDateTime value) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int month = rtl::MonthOf(value);
    // The table starts at January, hence month - 1, and has 28 for February; the leap year is
    // settled before the table is read.
    const int last = month == 2 && AnoBissexto(value) ? 29 : days[month - 1];
    return rtl::EncodeDate(rtl::YearOf(value), month, last) + rtl::TimeOf(value);
}

// Centuries are leap years only when divisible by 400: 2000 and 2024 are, 1900 is not.
bool AnoBissexto(rtl::TDateTime value) {
    const int y = rtl::YearOf(value);
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// ---------------------------------------------------------------- documents and codes

namespace {
// The check of the two last characters of a CPF or CNPJ against the digits
// worked out from the ones before them ("/", "-" and "." skipped).
bool ConfereDigitos(const std::string& text, int pesoFinal) {
    // Needed before the subtractions below, since size() - 2 on a shorter text would wrap to a
    // huge number.
    if (text.size() < 2) return false;
    std::string corpo;
    for (char c : text.substr(0, text.size() - 2))
        if (c != '/' && c != '-' && c != '.') corpo += c;
    // The first digit comes from the body alone, the second from the body with the first one
    // appended, so the order cannot be changed. A negative result means that no digit could be
    // worked out, and the text is refused.
    const int d1 = validador::Modulo11(corpo, 2, pesoFinal);
    if (d1 < 0) return false;
    const int d2 = validador::Modulo11(corpo + static_cast<char>('0' + d1), 2, pesoFinal);
    // The computed digits are compared as characters: 3 and 5 match only a text ending in "35".
    // Separators are skipped in the body alone, so the two last characters must be the digits
    // themselves.
    return d2 >= 0 && text.substr(text.size() - 2) == std::string{static_cast<char>('0' + d1), static_cast<char>('0' + d2)};
}
}  // namespace

// The two documents differ in the highest weight: a CNPJ runs from 2 to 9 and starts over, while a
// CPF goes on to 11, enough for the ten digits under its second check digit.
bool ValidaCNPJ(const std::string& text) { return ConfereDigitos(text, 9); }
bool ValidaCPF(const std::string& text) { return ConfereDigitos(text, 11); }

// The thirteenth digit must equal the one worked out from the first twelve. For "123456789012" the
// weighted sum is 26 + 3 * 22 = 92, which lacks 8 to the next ten, so "1234567890128" is accepted.
bool ValidaEAN13(const std::string& text) {
    if (text.size() != 13 || !rtl::StrIsNumber(text)) return false;
    return validador::DigitoGTIN(std::string_view(text).substr(0, 12)) == text[12] - '0';
}

bool ValidaCEP(const std::string& text) {
    validador::TBrioValidador v;
    v.TipoDocto = validador::docCEP;
    v.Documento = text;
    return v.Validar();
}

// ---------------------------------------------------------------- files and the system

std::string MD5Arquivo(const std::string& fileName) { return crypto::MD5FileHex(fileName); }

// Rewrites the file without the lines that begin with "EAD". Line ends become CR LF and an empty
// line is added at the end even when nothing was removed, so a digest taken before the call no
// longer matches the file. A missing file is left alone without an error.
void RemoveAssinaturaEAD(const std::string& fileName) {
    if (!rtl::FileExists(fileName)) return;
    const std::string bytes = rtl::ReadFileBytes(fileName);
    std::string kept;
    size_t pos = 0;
    while (pos < bytes.size()) {
        // The last line may lack its line feed; it then runs to the end of the bytes and pos ends
        // the loop.
        size_t end = bytes.find('\n', pos);
        std::string line = bytes.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? bytes.size() : end + 1;
        // The CR is taken off here because CR LF is written back below; without this step files
        // that already use it would get two.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("EAD", 0) == 0) continue;
        kept += line + "\r\n";
    }
    kept += "\r\n";
    // Written beside the file and renamed over it: a failed write loses nothing.
    rtl::WriteFileBytes(fileName, kept);
}

std::string RetornaVersaoExe() {
    std::string v = QCoreApplication::applicationVersion().toStdString();
    if (v.empty()) v = QUENDOR_VERSAO;  // the build's project version
    std::vector<std::string> parts = rtl::SplitString(v, ".");
    while (parts.size() < 4) parts.emplace_back("0");
    std::string out;
    for (size_t i = 0; i < 4; ++i) out += (i ? "." : "") + (rtl::StrIsNumber(parts[i]) ? parts[i] : std::string("0"));
    return out;
}

// Returns the first IPv4 address outside 127.x in the order the system lists its interfaces. With
// no such address, or when the list cannot be read, the loopback address set at the start stays.
std::string RetornaIPLocal() {
    std::string ip = "127.0.0.1";
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return ip;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        // An interface may have no address at all, so the pointer is tested before the family is
        // read.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
        if (std::string(text).rfind("127.", 0) == 0) continue;
        ip = text;
        // Leaves the loop rather than the function, so that the list is still released below.
        break;
    }
    freeifaddrs(list);
    return ip;
}

// ---------------------------------------------------------------- windows and grids

void EnterComoTab(QWidget* form, int& key) {
    // The key comes as the character (13) or as the window library's code.
    if (!form || (key != 13 && key != Qt::Key_Return && key != Qt::Key_Enter)) return;
    QWidget* active = form->focusWidget();
    // A grid keeps its Enter: key is left as it came, so the grid's own handling can still use it.
    if (qobject_cast<QAbstractItemView*>(active)) return;
    // Zero tells the caller that the key has been used up, so it is not handled a second time.
    key = 0;
    QWidget* next = active ? active->nextInFocusChain() : form->nextInFocusChain();
    // Passes over widgets that are disabled or do not take the focus by Tab. The focus chain is a
    // ring, so coming back to the starting widget ends the search and the focus stays there.
    while (next && next != active && !(next->isEnabled() && next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    if (next) next->setFocus(Qt::TabFocusReason);
}

// Makes the comma and the point interchangeable when typing: either key becomes the separator in
// use, which is the one StrToFloat expects. Forms without a text field are left alone.
void AjustaSeparadorDecimal(QWidget* form, int& key) {
    if (!form || (key != ',' && key != '.')) return;
    if (form->findChildren<QLineEdit*>().isEmpty()) return;
    key = rtl::FormatSettings().DecimalSeparator;
}

// Sorts the data set by the clicked column and colours its header. The column number serves as the
// field number too, so the grid has to show the fields in data-set order.
void OrdenaGridTitulo(db::TClientDataSet& dataSet, QTableView* grid, int column) {
    if (!dataSet.Active()) return;
    QAbstractItemModel* model = grid ? grid->model() : nullptr;
    if (model) {
        // All headers go back to the button colour first, so at most one is marked as the sort
        // column.
        const QColor face = QApplication::palette().button().color();
        for (int c = 0; c < model->columnCount(); ++c) model->setHeaderData(c, Qt::Horizontal, face, Qt::BackgroundRole);
    }
    if (column < 0 || column >= dataSet.FieldCount()) return;
    const db::TField& f = dataSet.Fields(column);
    // Blob and memo contents cannot serve as an index, and calculated or look-up fields are not
    // stored in the records, so a click on them does not change the order.
    if (f.DataType() == db::TFieldType::ftBlob || f.DataType() == db::TFieldType::ftMemo ||
        f.FieldKind != db::TFieldKind::fkData)
        return;
    dataSet.SetIndexFieldNames(f.FieldName());
    if (model) model->setHeaderData(column, Qt::Horizontal, QColor(0x77, 0xBB, 0xFF), Qt::BackgroundRole);
}

// Sets the buttons of a frame from the data set's state. They are found by object name, so
// renaming one in a form silently takes it out of this control, and a frame without one of them is
// fine.
void HabilitaBotoesFrame(QWidget* frame, db::TDataSet* dataSet) {
    if (!frame || !dataSet || !dataSet->Active()) return;
    const bool editing =
        dataSet->State() == db::TDataSetState::dsEdit || dataSet->State() == db::TDataSetState::dsInsert;
    auto set = [frame](const char* name, bool enabled, bool always) {
        auto* b = frame->findChild<QAbstractButton*>(name);
        if (!b) return;
        // A Tag other than 0 reserves the button for the form's own control. Cancel passes always,
        // so it follows the editing state regardless of its Tag.
        if (!always && b->property("Tag").toInt() != 0) return;
        b->setEnabled(enabled);
    };
    set("BtnExcluir", !dataSet->IsEmpty(), false);
    set("BtnCancelar", editing, true);
    set("BtnConfirmar", editing, false);
    set("BtnIncluir", !editing, false);
}

// Only an explicit Yes is true; No, or a dialog closed in another way, counts as a refusal.
bool MensagemConfirmacao(const std::string& text) {
    return ui::Dialogs().MessageDlg("Confirmação", text, ui::TMsgDlgType::mtConfirmation, ui::mbYes | ui::mbNo) ==
           ui::mrYes;
}

// Looks up the profile's permission for a menu item of this program. It shows the refusal itself,
// so the caller should just stop on false.
bool VerificaPermissao(int idPerfil, const std::string& menuItem) {
    Consulta c({"select usuarios_permissoes.permite from usuarios_permissoes",
                "where usuarios_permissoes.menuitem = :pMenuItem",
                "and usuarios_permissoes.id_perfil = :pIDPerfil",
                "and upper(usuarios_permissoes.nome_app) = :pNomeApp"});
    c.P("pMenuItem").SetAsString(menuItem);
    c.P("pIDPerfil").SetAsInteger(idPerfil);
    c.P("pNomeApp").SetAsString(rtl::AnsiUpperCase(NomeAplicacao));
    c.q.Open();
    // A missing row is a refusal, as is anything other than a capital "S": each new menu item
    // needs its permission stored before a profile can use it.
    if (c.q.IsEmpty() || c.F("PERMITE").AsString() != "S") {
        ui::MessageDlg("Usuário não tem permissão nesse ponto do aplicativo. Verifique!!!", ui::TMsgDlgType::mtWarning,
                       ui::mbOK);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- data-base lookups and updates

double RetornaEstoque(int idProduto) {
    // Reads the stock row of the current company. A product without such a row counts as having 0.
    Consulta c({"select estoque.quantidade from estoque", "where estoque.idproduto = :pIDProd",
                "and estoque.idempresa = :pIDEmpresa"});
    c.P("pIDProd").SetAsInteger(idProduto);
    c.P("pIDEmpresa").SetAsInteger(IdEmpresa);
    c.q.Open();
    return c.q.IsEmpty() ? 0 : c.F("QUANTIDADE").AsFloat();
}

// The quantity replaces the stored one and is not added to it, so the caller computes the new
// balance first. A product without a row for the company is not created here; GeraEstoqueEmpresa
// does that.
bool AtualizaEstoque(int idProduto, double quantidade) {
    Consulta c({"update estoque set", "estoque.quantidade = :pQuant", "where estoque.idproduto = :pIDProd",
                "and estoque.idempresa = :pIDempresa"});
    c.P("pQuant").SetAsFloat(quantidade);
    c.P("pIDProd").SetAsInteger(idProduto);
    c.P("pIDempresa").SetAsInteger(IdEmpresa);
    c.q.ExecSQL();
    return true;
}

// Creates the missing stock rows of a company, for one product or, with an idProduto of 0 or less,
// for the whole product table.
bool GeraEstoqueEmpresa(int idProduto, int idEmpresa, double quantidade) {
    Consulta produtos({"select produtos.id,produtos.estoque from produtos"});
    if (idProduto > 0) {
        produtos.q.SQL.Add("where produtos.id = :pIDProd");
        produtos.P("pIDProd").SetAsInteger(idProduto);
    }
    produtos.q.Open();
    for (produtos.q.First(); !produtos.q.Eof(); produtos.q.Next()) {
        const int id = produtos.F("ID").AsInteger();
        Consulta existe({"select estoque.id from estoque", "where estoque.idproduto = :pIDProd",
                         "and estoque.idempresa = :pIDEmpresa"});
        existe.P("pIDProd").SetAsInteger(id);
        existe.P("pIDEmpresa").SetAsInteger(idEmpresa);
        existe.q.Open();
        // Rows that exist keep their quantity, so the call can be repeated without resetting any
        // stock.
        if (!existe.q.IsEmpty()) continue;
        Consulta insere({"insert into estoque(id,idempresa,idproduto,quantidade)",
                         "values(gen_id(estoque_id,1),:pIDEmpresa,:pidProd,:pQuant)"});
        insere.P("pIDEmpresa").SetAsInteger(idEmpresa);
        insere.P("pidProd").SetAsInteger(id);
        // Without a quantity, the whole-number part of the product's own stock.
        insere.P("pQuant").SetAsFloat(quantidade > 0 ? quantidade : std::trunc(produtos.F("ESTOQUE").AsFloat()));
        insere.q.ExecSQL();
    }
    return true;
}

// Compares with the stock kept in the product's own record, not with the company's row that
// RetornaEstoque reads. A stock exactly equal to the quantity is enough.
bool VerificaEstoqueSuficiente(int idProduto, double quantidade) {
    Consulta c({"select produtos.estoque from produtos", "where produtos.id = :pIDProd"});
    c.P("pIDProd").SetAsInteger(idProduto);
    c.q.Open();
    return c.F("ESTOQUE").AsFloat() >= quantidade;
}

int RetornaTipoProduto(int idProduto) {
    Consulta c({"select produtos.TIPOPROD from produtos", "where produtos.id = :pID"});
    c.P("pID").SetAsInteger(idProduto);
    c.q.Open();
    return c.F("TIPOPROD").AsInteger();
}

// Adds quantity times purchase price over the components: 2 at 3.50 and 1 at 4.00 give 11.00. Here
// id names the composed product and id_produto the component.
double RetornaCustoProdutoComposto(int idProduto) {
    Consulta c({"select produto_composto.quantidade,", "produtos.preco_compra from produto_composto",
                "left outer join produtos on", "produto_composto.id_produto = produtos.id",
                "where produto_composto.id = :pID"});
    c.P("pID").SetAsInteger(idProduto);
    c.q.Open();
    double total = 0;
    for (c.q.First(); !c.q.Eof(); c.q.Next()) total += c.F("QUANTIDADE").AsFloat() * c.F("PRECO_COMPRA").AsFloat();
    return total;
}

// Type 0 writes the purchase price and type 1 the sale price; another type returns without
// touching the data base. The column is chosen between two fixed texts because a column name
// cannot be a parameter.
void AtualizaPrecoProduto(int idProduto, int tipo, double valor) {
    if (tipo != 0 && tipo != 1) return;
    Consulta c({"update produtos set", tipo == 0 ? "produtos.preco_compra = :pValor" : "produtos.preco_venda = :pValor",
                "where produtos.id = :pID"});
    c.P("pValor").SetAsFloat(valor);
    c.P("pID").SetAsInteger(idProduto);
    c.q.ExecSQL();
}

// The coalesce makes an empty table start at 1. Nothing is reserved: the same number comes back
// until a row using it is stored.
int ProximoNumeroTamanho() {
    Consulta c({"select coalesce(max(p.numero),0)+1 as numero", "from produto_tamanho p"});
    c.q.Open();
    return c.F("NUMERO").AsInteger();
}

// Updates the price and date of an existing product and supplier pair; where the pair is not
// registered, no row is created.
void AtualizaProdutoFornecedor(int idProduto, int idFornecedor, rtl::TDateTime data, double valor) {
    Consulta c({"update produto_fornecedor set", "produto_fornecedor.valor_compra = :pValor,",
                "produto_fornecedor.data_ultcompra = :pData", "where produto_fornecedor.idproduto = :pIDProd",
                "and produto_fornecedor.idfornecedor = :pIDFor"});
    c.P("pValor").SetAsFloat(valor);
    c.P("pData").SetAsDateTime(data);
    c.P("pIDProd").SetAsInteger(idProduto);
    c.P("pIDFor").SetAsInteger(idFornecedor);
    c.q.ExecSQL();
}

// True when the month of the date has a closing row for the current company. Month and year are
// compared as text, the month with two digits: a day in March 2024 looks for "03" and "2024".
bool VerificaFechamentoEstoque(rtl::TDateTime data) {
    Consulta c({"select * from fechamento_est", "where fechamento_est.mes = :pMes", "and fechamento_est.ano = :pAno",
                "and fechamento_est.idempresa = :pIDEmpresa"});
    c.P("pMes").SetAsString(rtl::FormatDateTime("mm", data));
    c.P("pAno").SetAsString(rtl::FormatDateTime("yyyy", data));
    c.P("pIDEmpresa").SetAsInteger(IdEmpresa);
    c.q.Open();
    return !c.q.IsEmpty();
}

// True means the number is already taken. The search covers the orders of all companies.
bool VerificaNumeroPedido(const std::string& numero) {
    Consulta c({"select pedido.pedido_num from pedido", "where pedido.pedido_num = :pNumPed"});
    c.P("pNumPed").SetAsString(numero);
    c.q.Open();
    return !c.q.IsEmpty();
}

namespace {
// The column is read by position because the two callers select different ones. A maximum over no
// orders still brings one row, so there is always a row to read.
int MaximoDoCaixa(const char* select, const std::string& caixa) {
    Consulta c({select, "where pedido.idempresa = :pEmpresa", "and pedido.caixa = :pCaixa"});
    c.P("pEmpresa").SetAsInteger(IdEmpresa);
    c.P("pCaixa").SetAsString(caixa);
    c.q.Open();
    return c.q.Fields(0).AsInteger();
}
}  // namespace

int RetornaUltimoCOO(const std::string& caixa) { return MaximoDoCaixa("select max(pedido.coo) as coo from pedido", caixa); }
int RetornaUltimoPedido(const std::string& caixa) { return MaximoDoCaixa("select max(pedido.id) as id from pedido", caixa); }

// Counts the order's payments of document types 1 and 2 that are marked 'S' for linking; other
// types are left out even when marked.
int RetornaQtdePagtoVinculado(int idPedido) {
    Consulta c({"select count(p.id) from pedido_formapag p", "where p.idpedido = :pID",
                "and (p.tipo_documento = 1 or p.tipo_documento = 2)", "and p.VINCULAR = 'S'"});
    c.P("pID").SetAsInteger(idPedido);
    c.q.Open();
    return c.q.Fields(0).AsInteger();
}

// Takes both ends of the day's numbers from one ordered result, so the order by is what makes them
// the lowest and the highest. With a single record both are the same.
void RetornaNumOrdemRegistro61(rtl::TDateTime data, std::string& primeiro, std::string& ultimo) {
    Consulta c({"select registro61.num_ordem from registro61", "where registro61.data_emissao = :pData",
                "and registro61.idempresa = :pIDEmpresa", "order by registro61.num_ordem"});
    c.P("pData").SetAsDate(data);
    c.P("pIDEmpresa").SetAsInteger(IdEmpresa);
    c.q.Open();
    c.q.First();
    primeiro = c.F("NUM_ORDEM").AsString();
    c.q.Last();
    ultimo = c.F("NUM_ORDEM").AsString();
}

void RetornaNumeroMesa(int idMesaAberta, std::string& numero) {
    Consulta c({"select m.numero_mesa from mesas_abertas m", "where m.id = :pID"});
    c.P("pID").SetAsInteger(idMesaAberta);
    c.q.Open();
    // When the table is not found, numero keeps what the caller put there, so it should be given a
    // known value before the call.
    if (!c.q.IsEmpty()) numero = c.F("NUMERO_MESA").AsString();
}

void AlteraStatusMesa(int idMesaAberta, int status) {
    Consulta c({"update mesas_abertas set", "mesas_abertas.STATUS = :pStatus", "where mesas_abertas.id = :pID"});
    c.P("pStatus").SetAsInteger(status);
    c.P("pID").SetAsInteger(idMesaAberta);
    c.q.ExecSQL();
}

// Adds the times as fractions of a day, so the total may pass 1: 10 and 16 hours give 26 / 24,
// about 1.083. Formatted as a plain clock time that would show 2 hours; the whole days have to be
// counted too.
rtl::TDateTime RetornaTempoGastoOS(int idOS) {
    Consulta c({"select os_horas.tempo_gasto from os_horas", "where os_horas.id_os = :pID"});
    c.P("pID").SetAsInteger(idOS);
    c.q.Open();
    rtl::TDateTime total = 0;
    for (c.q.First(); !c.q.Eof(); c.q.Next()) total += c.F("TEMPO_GASTO").AsDateTime();
    return total;
}

// The texts are joined with nothing between them, so any line break has to be in the stored text
// itself.
std::string RetornaServicosRealizadosOS(int idOS) {
    Consulta c({"select os_horas.realizado from os_horas", "where os_horas.id_os = :pID"});
    c.P("pID").SetAsInteger(idOS);
    c.q.Open();
    std::string out;
    for (c.q.First(); !c.q.Eof(); c.q.Next()) out += c.F("REALIZADO").AsString();
    return out;
}

// Walks the whole result to count it and leaves the cursor on the first record, so the caller's
// place is lost.
int ContaRegistros(db::TDataSet& query) {
    int n = 0;
    for (query.First(); !query.Eof(); query.Next()) ++n;
    query.First();
    return n;
}

// ---------------------------------------------------------------- fuel station

int RetornaQtdeBicos() {
    Consulta c({"select count(x.id) from bicos_abastec x"});
    c.q.Open();
    return c.q.Fields(0).AsInteger();
}

bool VerificaBicoCadastrado(const std::string& bico) {
    Consulta c({"select x.id from bicos_abastec x", "where x.bico_concentrador = :pBico"});
    c.P("pBico").SetAsString(bico);
    c.q.Open();
    return !c.q.IsEmpty();
}

bool VerificaBombaCadastrada(int bomba) {
    Consulta c({"select x.id from bombas_abastec x", "where x.bomba_numero = :pBomba"});
    c.P("pBomba").SetAsInteger(bomba);
    c.q.Open();
    return !c.q.IsEmpty();
}

bool VerificaTanqueCadastrado(int tanque) {
    Consulta c({"select x.id from tanques_abastec x", "where x.tanque_numero = :pTanque"});
    c.P("pTanque").SetAsInteger(tanque);
    c.q.Open();
    return !c.q.IsEmpty();
}

// A product may be in several tanks and a tank may feed several nozzles; the order by makes the
// one with the lowest id the answer.
std::string BicoProduto(int idProduto) {
    Consulta c({"select b.bico_concentrador", "from tanques_abastec t,bicos_abastec b", "where b.id_tanque = t.id",
                "and t.id_produto = :pIDProd", "order by b.id"});
    c.P("pIDProd").SetAsInteger(idProduto);
    c.q.Open();
    return c.F("BICO_CONCENTRADOR").AsString();
}

// Goes from the nozzle to its tank, from the tank to its product and from there to the stock.
double RetornaEstoqueBico(const std::string& bico) {
    Consulta c({"select estoque.quantidade from", "estoque,tanques_abastec,bicos_abastec",
                "where estoque.idproduto = tanques_abastec.id_produto", "and tanques_abastec.id = bicos_abastec.id_tanque",
                "and bicos_abastec.bico_concentrador = :pNumBico"});
    c.P("pNumBico").SetAsString(bico);
    c.q.Open();
    return c.F("QUANTIDADE").AsFloat();
}

namespace {
// Sums the litres of one nozzle, product and status. With modo "N" only the given day counts,
// otherwise that day and the later ones. A null hora leaves the time out; with one, lado 1 takes
// fillings from that time on and another value those up to it.
double LitrosBico(const std::string& bico, int idProduto, int status, const std::string& modo, rtl::TDateTime data,
                  const rtl::TDateTime* hora, int lado) {
    Consulta c({"select coalesce(sum(a.litros),0) as quant", "from abastecimentos a",
                modo == "N" ? "where a.data_abast = :pData" : "where a.data_abast >= :pData"});
    if (hora) {
        // Both sides include the limit, so a filling at exactly that time is counted with lado 1
        // and with the other side alike.
        c.q.SQL.Add(lado == 1 ? "and cast(a.hora_abastec as time) >= :pHora" : "and cast(a.hora_abastec as time) <= :pHora");
        // Whole seconds, as "hh:mm:ss" compares.
        c.P("pHora").SetAsTime(rtl::StrToTime(rtl::FormatDateTime("hh:nn:ss", *hora)));
    }
    c.q.SQL.Add("and a.num_bico = :pBico");
    c.q.SQL.Add("and a.idproduto = :pIdProd");
    c.q.SQL.Add("and a.status_abastec = :pStatus");
    c.P("pData").SetAsDateTime(rtl::DateOf(data));
    c.P("pBico").SetAsString(bico);
    c.P("pIdProd").SetAsInteger(idProduto);
    c.P("pStatus").SetAsInteger(status);
    c.q.Open();
    return c.F("QUANT").AsFloat();
}
}  // namespace

double RetornaLitrosBico(const std::string& bico, int idProduto, int status, const std::string& modo,
                         rtl::TDateTime data) {
    // The null hora drops the time condition, so the lado passed here has no effect.
    return LitrosBico(bico, idProduto, status, modo, data, nullptr, 0);
}

double RetornaLitrosBicoHora(const std::string& bico, int idProduto, int status, const std::string& modo,
                             rtl::TDateTime data, rtl::TDateTime hora, int lado) {
    return LitrosBico(bico, idProduto, status, modo, data, &hora, lado);
}

double RetornaVespebBico(int idBico, rtl::TDateTime data) {
    Consulta c({"select coalesce(sum(p.vespeb),0) as quant", "from placas_abastec p", "where p.data = :pData",
                "and p.id_bico = :pBico"});
    c.P("pData").SetAsDateTime(rtl::DateOf(data));
    c.P("pBico").SetAsInteger(idBico);
    c.q.Open();
    return c.F("QUANT").AsFloat();
}

// Replaces the rows of dataSet with the meter readings of an order's fuel items. Grouped, there is
// one row per tank, pump, nozzle and automatic mark, from the lowest opening to the highest
// closing: 100 to 120 and 120 to 150 become 100 to 150. The inner joins leave out items without
// tank, pump or nozzle, while the outer one keeps items not tied to a filling.
void CarregaEncerrantesPedido(db::TClientDataSet& dataSet, int idPedido, bool agrupado) {
    Consulta c({agrupado ? "select t.tanque_numero as tanque,bo.bomba_numero as bomba,bi.bico_concentrador as bico,"
                           "min(i.ei) as ei,max(i.ef) as ef,a.automatico as auto"
                         : "select t.tanque_numero as tanque,bo.bomba_numero as bomba,bi.bico_concentrador as bico,"
                           "i.ei,i.ef,a.automatico as auto",
                "from pedido_itens i", "inner join tanques_abastec t on t.id = i.id_tanque",
                "inner join bombas_abastec bo on bo.id = i.id_bomba", "inner join bicos_abastec bi on bi.id = i.id_bico",
                "left outer join abastecimentos a on a.id = i.id_abastecimento", "where i.idpedido = :pID"});
    if (agrupado) {
        // Each selected column that is not a minimum or maximum must be listed here. As the
        // automatic mark is one of them, a nozzle with both kinds of filling gives two rows.
        c.q.SQL.Add("group by t.tanque_numero,bo.bomba_numero,bi.bico_concentrador,a.automatico");
        c.q.SQL.Add("order by 1,2,3");
    } else {
        c.q.SQL.Add("order by i.num_item");
    }
    c.P("pID").SetAsInteger(idPedido);
    c.q.Open();
    // A closed data set is created from its field definitions, so it must already have the six
    // columns named below.
    if (!dataSet.Active()) dataSet.CreateDataSet();
    dataSet.EmptyDataSet();
    for (c.q.First(); !c.q.Eof(); c.q.Next()) {
        dataSet.Append();
        // The names serve for both sides, so the aliases in the two select texts above have to
        // stay equal to the columns of dataSet.
        for (const char* name : {"TANQUE", "BOMBA", "BICO", "EI", "EF", "AUTO"})
            dataSet.FieldByName(name).SetValue(c.q.FieldByName(name).Value());
        dataSet.Post();
    }
    dataSet.First();
}
