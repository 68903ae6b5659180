#pragma once
// Small shared helpers of the sale and payment screens: messages, the
// commerce module's data sets of the sale, field reads and the printer state.
#include <string>

#include "ecf/BrioECFTipos.h"

namespace db {
class TDataSet;
class TClientDataSet;
}  // namespace db
namespace paf {
class TFuncoesPAF;
}

namespace venda {

void Aviso(const std::string& texto);
void Informa(const std::string& texto);
bool Pergunta(const std::string& texto);

paf::TFuncoesPAF& PAF();
db::TClientDataSet& Pedido();
db::TClientDataSet& Itens();
db::TClientDataSet& Linhas();

// The printer's state and coupon number (estDesconhecido and 0 when it does not answer).
ecf::TBrioECFEstado Estado();
int COOImpressora();

double Num(const db::TDataSet& ds, const char* nome);
int Int(const db::TDataSet& ds, const char* nome);
std::string Txt(const db::TDataSet& ds, const char* nome);  // trimmed
bool TemLinha(const db::TDataSet& ds);
void Edita(db::TDataSet& ds);  // edit mode unless already editing or inserting

int Decimais();
std::string FormatoDec();
double Trunca(int casas, double v);
std::string Tres(int n);  // "007"

}  // namespace venda
