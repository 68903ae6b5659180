/*
 * Opens the read-only rows behind the fiscal registers, one method per register, each passing its
 * own SQL text and a function that fills the parameters. The rows stay in the module's client
 * sets, which draw through one query and one provider, so the caller reads them there after a true
 * result. Registers that share a client set replace each other's rows. DataModuleCreate copies the
 * pointer in ConexaoGlobal, so the connection must be in place before the module is built.
 */
#include "core/uDmAuxiliar.h"

#include <exception>
#include <functional>

#include "core/uLibrary.h"
#include "platform/rtl/DateUtils.h"
#include "platform/ui/Dialogs.h"

// The constructor does not fill this pointer nor the destructor clear it, so both are left to the
// code that creates the module.
TDmAuxiliar* DmAuxiliar = nullptr;

namespace {

using Parametros = std::function<void(db::TSQLQuery&)>;

// Hands ReabreDataSet the whole statement as a list of one line. Exceptions pass through to the
// caller, which is what AbreMostrandoErro relies on.
bool Abre(db::TClientDataSet& cds, const std::string& texto, const Parametros& params) {
    return ReabreDataSet(cds, {texto}, params);
}

// The period and the company, as every staging procedure of a period takes them.
Parametros Periodo(rtl::TDateTime di, rtl::TDateTime df, const char* nomeI = "pDatai", const char* nomeF = "pDataf") {
    // The dates are captured by value, but the two names only as pointers, so they must be
    // literals or outlive the function. IdEmpresa is read when the function runs, not when Periodo
    // is called.
    return [=](db::TSQLQuery& q) {
        q.ParamByName(nomeI).SetAsDate(rtl::DateOf(di));
        q.ParamByName(nomeF).SetAsDate(rtl::DateOf(df));
        q.ParamByName("pEmpresa").SetAsInteger(IdEmpresa);
    };
}

// An opener whose failure is shown and gives false.
bool AbreMostrandoErro(db::TClientDataSet& cds, const std::string& texto, const Parametros& params) {
    // The caller gets the same false for a failure as for an empty result; only the message tells
    // them apart.
    try {
        return Abre(cds, texto, params);
    } catch (const std::exception& e) {
        ui::ShowMessage(e.what());
        return false;
    }
}

}  // namespace

TDmAuxiliar::TDmAuxiliar() { DataModuleCreate(); }
TDmAuxiliar::~TDmAuxiliar() { DataModuleDestroy(); }

void TDmAuxiliar::DataModuleCreate() {
    LigaCadeia(QryGeral, DspGeral, CdsRegistros, nullptr, {});
    // These sets join the provider that the line above bound to CdsRegistros, and with it the same
    // query and parameter list.
    for (db::TClientDataSet* c : {&CdsRegAuxiliar, &CdsRegAuxiliar1, &CdsGeral, &CdsNFeXml}) c->Provider = &DspGeral;
    QryAux.SQLConnection = ConexaoGlobal;
    // The list lives in memory only, so its columns are defined here. The test keeps a repeated
    // call from creating the set twice, and clearing the definitions first keeps the columns from
    // being added twice.
    if (!CdsListaEstoque.Active()) {
        CdsListaEstoque.FieldDefs().Clear();
        CdsListaEstoque.FieldDefs().Add("IDPRODUTO", db::TFieldType::ftInteger, 0);
        CdsListaEstoque.FieldDefs().Add("DESCRICAO", db::TFieldType::ftString, 50);
        CdsListaEstoque.FieldDefs().Add("UNIDADE", db::TFieldType::ftString, 3);
        CdsListaEstoque.CreateDataSet();
    }
    // Runs on both paths, so the list starts without rows even when the set was already open.
    CdsListaEstoque.EmptyDataSet();
}

void TDmAuxiliar::DataModuleDestroy() { CdsListaEstoque.Close(); }

bool TDmAuxiliar::AbreDadosRegistro50(rtl::TDateTime pDatai, rtl::TDateTime pdataf) {
    return Abre(CdsRegistros, "select * from proc_registro_50(:pDatai, :pDataf, :pEmpresa)", Periodo(pDatai, pdataf));
}

bool TDmAuxiliar::AbreDadosRegistro54(rtl::TDateTime pDatai, rtl::TDateTime pdataf) {
    return Abre(CdsRegistros, "select * from proc_registro_54(:pDatai, :pDataf, :pEmpresa)", Periodo(pDatai, pdataf));
}

bool TDmAuxiliar::AbreDadosRegistro60M(rtl::TDateTime pDatai, rtl::TDateTime pdataf) {
    return Abre(CdsRegistros, "select * from proc_registro_60M(:pDatai, :pDataf, :pEmpresa)",
                Periodo(pDatai, pdataf));
}

// Takes the key of one 60M record instead of a period. It fills CdsRegAuxiliar, so the 60M list in
// CdsRegistros keeps its place while the caller walks through it.
bool TDmAuxiliar::AbreDadosRegistro60A(int Cd_Reg60m) {
    return Abre(CdsRegAuxiliar, "select * from proc_registro_60A(:pCdReg60m)",
                [=](db::TSQLQuery& q) { q.ParamByName("pCdReg60m").SetAsInteger(Cd_Reg60m); });
}

// Covers a single day. The rows go to CdsRegAuxiliar1, as those of 60I and 60R do, so finish
// reading one of the three before opening the next.
bool TDmAuxiliar::AbreDadosRegistro60D(rtl::TDateTime DtaEmis) {
    return AbreMostrandoErro(CdsRegAuxiliar1, "select * from proc_registro_60d(:pDataEmis)", [=](db::TSQLQuery& q) {
        q.ParamByName("pDataEmis").SetAsDate(rtl::DateOf(DtaEmis));
    });
}

bool TDmAuxiliar::AbreDadosRegistro60I(rtl::TDateTime DtaEmis) {
    return AbreMostrandoErro(CdsRegAuxiliar1, "select * from proc_registro_60i(:pDataEmis)", [=](db::TSQLQuery& q) {
        q.ParamByName("pDataEmis").SetAsDate(rtl::DateOf(DtaEmis));
    });
}

bool TDmAuxiliar::AbreDadosRegistro60R(rtl::TDateTime pDatai, rtl::TDateTime pdataf, const std::string& pNumSerie) {
    return AbreMostrandoErro(CdsRegAuxiliar1, "select * from PROC_REGISTRO_60R(:pDatai, :pDataf, :pNumSerie)",
                             [=](db::TSQLQuery& q) {
                                 q.ParamByName("pDatai").SetAsDate(rtl::DateOf(pDatai));
                                 q.ParamByName("pDataf").SetAsDate(rtl::DateOf(pdataf));
                                 q.ParamByName("pNumSerie").SetAsString(pNumSerie);
                             });
}

bool TDmAuxiliar::AbreDadosRegistro61(rtl::TDateTime pDatai, rtl::TDateTime pdataf) {
    return Abre(CdsRegistros, "select * from proc_registro_61(:pDatai, :pDataf, :pEmpresa)", Periodo(pDatai, pdataf));
}

bool TDmAuxiliar::AbreDadosReg61R4(rtl::TDateTime pDatai, rtl::TDateTime pDataf) {
    // A column added to the select without an aggregate must be added to the group by too, or the
    // data base rejects the statement. The inner join leaves out notes whose id_cliente has no
    // contato row.
    return Abre(CdsGeral,
                "select r.num_ordem,r.data_emissao,c.nome,        c.cnpj_cpf,sum(r.valor) as valor from registro61 r "
                "inner join contato c on c.id = r.id_cliente where r.data_emissao between :pDatai and :pdataf and "
                "r.idempresa = :pEmpresa group by r.num_ordem,r.data_emissao,c.nome,          c.cnpj_cpf",
                Periodo(pDatai, pDataf, "pDatai", "pdataf"));
}

bool TDmAuxiliar::AbreDadosReg61R5(rtl::TDateTime pDatai, rtl::TDateTime pDataf) {
    // Periodo can rename the two dates but always writes pEmpresa, while this text spells it
    // pempresa, so the three parameters are bound here. The unit comes from the product table, the
    // other columns from the note itself.
    return Abre(CdsGeral,
                "select r.num_ordem,r.idproduto,r.descricao,        r.quantidade,p.unidade,r.valor,        "
                "r.total,r.cst,r.aliq_icms from registro61 r inner join produtos p on r.idproduto = p.id where "
                "r.data_emissao between :pdatai and :pdataf and r.idempresa = :pempresa",
                [=](db::TSQLQuery& q) {
                    q.ParamByName("pdatai").SetAsDate(rtl::DateOf(pDatai));
                    q.ParamByName("pdataf").SetAsDate(rtl::DateOf(pDataf));
                    q.ParamByName("pempresa").SetAsInteger(IdEmpresa);
                });
}

int TDmAuxiliar::RetornaIDA2Movimento(rtl::TDateTime pData, const std::string& Descricao, int Tipo) {
    try {
        // The kind is a number, so it can stand in the text as the query has it.
        const std::string sql = "select x.id from paf_registro_a2 x where x.data_movimento = :pData and "
                                "x.descricao = :pDescricao and x.cod_tipo = " +
                                std::to_string(Tipo);
        TConsulta c({sql.c_str()});
        c.P("pData").SetAsDate(rtl::DateOf(pData));
        c.P("pDescricao").SetAsString(Descricao);
        c.q.Open();
        // Column 0 is x.id, the only one selected. The text has no order by, so if several rows
        // match, which id comes back is up to the data base.
        return c.q.IsEmpty() ? 0 : c.q.Fields(0).AsInteger();
    } catch (const std::exception& e) {
        ui::MessageDlg(e.what(), ui::TMsgDlgType::mtError, ui::mbOK);
        return 0;
    }
}
