/*
 * Gathers the short calls that sale code repeats: message boxes, access to the shared data module,
 * null-tolerant field reads and printer queries. The accessors return references into DmQuendor,
 * so callers work on the same data sets and share their current row and edit state. The printer
 * queries turn exceptions into plain values.
 */
#include "pos/uVendaComum.h"

#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "ecf/BrioECF.h"
#include "paf/uDmBrio.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/Dialogs.h"

namespace venda {

void Aviso(const std::string& texto) { ui::MessageDlg(texto, ui::TMsgDlgType::mtWarning, ui::mbOK); }
void Informa(const std::string& texto) { ui::MessageDlg(texto, ui::TMsgDlgType::mtInformation, ui::mbOK); }
bool Pergunta(const std::string& texto) {
    return ui::MessageDlg(texto, ui::TMsgDlgType::mtConfirmation, ui::mbYes | ui::mbNo) == ui::mrYes;
}

// This and the three accessors below dereference DmQuendor unchecked: the module, and here its PAF
// object, must exist before the call.
paf::TFuncoesPAF& PAF() { return *DmQuendor->PAFECF; }
db::TClientDataSet& Pedido() { return DmQuendor->CdsPedidos; }
db::TClientDataSet& Itens() { return DmQuendor->CdsPedidoItens; }
db::TClientDataSet& Linhas() { return DmQuendor->CdsPedidoFP; }

// Without the printer module the state is estNaoInicializada; an exception while asking gives
// estDesconhecido.
ecf::TBrioECFEstado Estado() {
    try {
        return paf::DmBrio ? paf::DmBrio->BrioECF1->Estado() : ecf::estNaoInicializada;
    } catch (const std::exception&) {
        return ecf::estDesconhecido;
    }
}
// 0 covers a missing module, a failed query and a reply that is not a number.
int COOImpressora() {
    try {
        return paf::DmBrio ? rtl::StrToIntDef(rtl::Trim(paf::DmBrio->BrioECF1->NumCupom()), 0) : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

double Num(const db::TDataSet& ds, const char* nome) {
    const db::TField& f = ds.FieldByName(nome);
    return f.IsNull() ? 0.0 : f.AsFloat();
}
int Int(const db::TDataSet& ds, const char* nome) {
    const db::TField& f = ds.FieldByName(nome);
    return f.IsNull() ? 0 : f.AsInteger();
}
std::string Txt(const db::TDataSet& ds, const char* nome) { return rtl::Trim(ds.FieldByName(nome).AsString()); }
bool TemLinha(const db::TDataSet& ds) { return ds.Active() && !ds.IsEmpty(); }
void Edita(db::TDataSet& ds) {
    if (ds.State() != db::TDataSetState::dsEdit && ds.State() != db::TDataSetState::dsInsert) ds.Edit();
}

// A setting of zero or less counts as 2 decimals, in line with the "0.00" fallback below.
int Decimais() { return PAF().gDecimais > 0 ? PAF().gDecimais : 2; }
std::string FormatoDec() { return PAF().gFormatoDec.empty() ? "0.00" : PAF().gFormatoDec; }
double Trunca(int casas, double v) { return TruncaDecimais(casas, v).ToDouble(); }
std::string Tres(int n) { return ZerosEsquerda(rtl::IntToStr(n), 3); }

}  // namespace venda
