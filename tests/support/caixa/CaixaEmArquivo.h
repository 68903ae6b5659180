#pragma once
// A till over a data base file of its own and a folder, as the program sets
// them up, with the non-fiscal stand-in printer on a pseudo-terminal: for the
// tests that run a sale in a child process, kill it, and open the till again
// on what it left.
#include <functional>
#include <memory>
#include <string>

#include "core/uDMClientes.h"
#include "core/uDmProdutos.h"
#include "core/uDmQuendor.h"
#include "fuel/uDmPosto.h"
#include "paf/uDmBrio.h"
#include "platform/db/SqlExpr.h"
#include "tests/support/ScriptedDialogs.h"

class TFrmEmiCupom;

namespace testsupport {

// A new data base made by the shipped tool ("DADOS.FDB" in the folder; with
// `escritaForcada` false, made with its --no-sync), the printer's memory file
// and the till's settings file pointing at `porta` with the printer model
// `modelo`. False when the tool failed.
bool PreparaPastaCaixa(const std::string& pasta, const std::string& porta, int modelo, bool escritaForcada = true);

// The till's data modules over the folder's data base, in coupon (TipoEmissor 0)
// or NFC-e mode (1), with the printer opened; `prepara` runs on the connection
// before the modules are made.
class CaixaEmArquivo {
public:
    explicit CaixaEmArquivo(const std::string& pasta, int tipoEmissor = 0,
                            const std::function<void(db::TSQLConnection&)>& prepara = {});
    ~CaixaEmArquivo();
    CaixaEmArquivo(const CaixaEmArquivo&) = delete;
    CaixaEmArquivo& operator=(const CaixaEmArquivo&) = delete;

    // Whether the printer opened.
    bool Aberta() const { return FAberta; }
    // A new sale screen, shown (its opening's checks run), its timer stopped.
    TFrmEmiCupom& Tela();
    // The first value of a query, trimmed; empty without rows.
    std::string Valor(const std::string& sql);

    db::TSQLConnection conn;
    DialogsScript dialogs;
    std::unique_ptr<TDmQuendor> quendor;
    std::unique_ptr<TDmPosto> posto;
    std::unique_ptr<TDmClientes> clientes;
    std::unique_ptr<TDmProdutos> produtos;
    std::unique_ptr<paf::TDmBrio> brio;
    std::unique_ptr<TFrmEmiCupom> tela;

private:
    bool FAberta = false;
    std::string FPastaAntes;
};

}  // namespace testsupport
