#pragma once
// The payment codes and lines of a coupon's closing shared by the sale
// screen and the clearing of pre-sales.
#include <string>
#include <vector>

namespace db {
class TDataSet;
}

// The lines of the state's invoice programme (MG, DF, PB) for the order, by the company's state; none elsewhere.
std::vector<std::string> LinhasProgramaEstadual(const db::TDataSet& empresa, const db::TDataSet& pedido);
// "Val Aprox trib. Fed. R$... Est. R$... Mun. R$... Fonte IBPT", the values in the format given,
// broken at blanks into lines of the printer's 48 columns, so that no amount is cut in two.
std::string LinhaIBPT(const db::TDataSet& pedido, const std::string& formato);
// The line of an order made of a restaurant table: its conference (CER and COO) on till `caixa`, or
// that none was printed; empty for an order of no table.
std::string LinhaMesa(const db::TDataSet& pedido, const std::string& caixa);
// The printer's code of the payment form of that name; the name itself when the printer has none such.
std::string CodigoFormaECF(const std::string& nome);
