// The helpers of the sale screens in the commerce module: the payment lines'
// total, the removal of an item the printer refused, and the day totals of
// the payment means (paf_registro_a2).
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "core/uDmQuendor.h"

#include "core/uLibrary.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/Dialogs.h"

double TDmQuendor::RetornaTotalFormaPafCupom(int pID) {
    TConsulta c({"select sum(fp.valor) as total", "from pedido_formapag fp", "where fp.idpedido = :pID"});
    c.P("pID").SetAsInteger(pID);
    c.q.Open();
    const double total = c.F("TOTAL").IsNull() ? 0.0 : c.F("TOTAL").AsFloat();
    return TruncaDecimais(PAFECF ? PAFECF->gDecimais : 2, total).ToDouble();
}

void TDmQuendor::ApagaRegistroItem(int IDItem) {
    TConsulta c({"delete from pedido_itens i", "where i.id = :pID"});
    c.P("pID").SetAsInteger(IDItem);
    c.q.ExecSQL();
}

bool TDmQuendor::Dados_RegistroA2(int pID) {
    return ReabreDataSet(CdsRegistroA2, {"select * from paf_registro_a2 a", "where a.id = :pID"},
                         [&](db::TSQLQuery& q) { q.ParamByName("pID").SetAsInteger(pID); });
}

bool TDmQuendor::GravaRegistroA2(rtl::TDateTime DataMov, const std::string& Descricao, int Cod_Tipo, double Valor,
                                 bool Somar) {
    const std::string descricao = rtl::LeftStr(Descricao, 25);
    // The day's row of a means of payment is shared by every till. It is locked before its
    // value is read, in the transaction that writes it, so that two tills summing at once wait
    // for each other instead of one overwriting the other's sum; a till that met another's
    // lock for long, or made the day's row at the same moment, reads and sums again in a new
    // one. Inside a transaction of the caller's the row stays locked until the caller ends it.
    const bool propria = !ConexaoGlobal->InTransaction();
    for (int tentativa = 1;; ++tentativa) {
        std::unique_ptr<db::TWorkUnit> unidade;
        if (propria) unidade = std::make_unique<db::TWorkUnit>(*ConexaoGlobal);
        std::string erro, aviso;
        try {
            // Read with its lock, straight into the data set that saves it (every message to the
            // server while the row is held keeps the other tills waiting): a till summing at this
            // moment is waited for, and its sum read.
            const bool existe = ReabreDataSet(CdsRegistroA2,
                                              {"select * from paf_registro_a2 x", "where x.data_movimento = :pData",
                                               "and x.descricao = :pDescricao", "and x.cod_tipo = :pTipo", "with lock"},
                                              [&](db::TSQLQuery& q) {
                                                  q.ParamByName("pData").SetAsDateTime(rtl::DateOf(DataMov));
                                                  q.ParamByName("pDescricao").SetAsString(descricao);
                                                  q.ParamByName("pTipo").SetAsInteger(Cod_Tipo);
                                              });
            if (existe) {
                CdsRegistroA2.Edit();
            } else {
                CdsRegistroA2.Append();
                CdsRegistroA2.FieldByName("DESCRICAO").SetAsString(descricao);
                CdsRegistroA2.FieldByName("COD_TIPO").SetAsInteger(Cod_Tipo);
                CdsRegistroA2.FieldByName("DATA_MOVIMENTO").SetAsDateTime(rtl::DateOf(DataMov));
            }
            db::TField& valor = CdsRegistroA2.FieldByName("VALOR");
            const double atual = valor.IsNull() ? 0.0 : valor.AsFloat();
            valor.SetAsFloat(Somar ? atual + Valor : atual - Valor);
            if (GravaDataSetSemAviso(CdsRegistroA2, erro, aviso)) {
                if (unidade) unidade->Commit();
                return true;
            }
        } catch (const std::exception& e) {
            erro = e.what();
            aviso = MensagemFalhaGravacao(e);
        }
        unidade.reset();
        CdsRegistroA2.CancelUpdates();
        const std::string e = rtl::LowerCase(erro);
        const bool outroCaixa = ConflitoDeTrava(erro) || e.find("duplicate value") != std::string::npos ||
                                e.find("unique key") != std::string::npos;
        if (!propria || !outroCaixa || tentativa >= 50) {
            ui::ShowMessage(aviso);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1 + std::rand() % (2 + 2 * std::min(tentativa, 10))));
    }
}
