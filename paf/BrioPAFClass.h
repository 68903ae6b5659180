/*
 * Holds the data of the identification report and of the issued DAVs as records with little
 * behaviour of their own. Fields that need cutting or rounding are private and pass through a
 * setter, while the rest are public and keep what they are given. TBrioECFIdentificacaoPAF ties
 * the report together by owning one object for each part and lending it by reference. The DAV list
 * adds sorting and a total to the common owning list.
 */
#pragma once
// The facts of the PAF-ECF identification report and the list of issued DAVs,
// as the Menu Fiscal hands them to the printer component. Plain records that
// hold and normalise data; owning lists of them.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "paf/BrioPAFLista.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace paf {

enum TBrioPAFTipoFuncionamento { tpfStandAlone, tpfEmRede, tpfParametrizavel };
enum TBrioPAFTipoDesenvolvimento { tpdComercializavel, tpdExclusivoProprio, tpdExclusivoTerceirizado };
enum TBrioPAFTipoIntegracao { tpiRetaguarda, tpiPED, tpiAmbos, tpiNaoIntegra };

// Only the three registration numbers are normalised; the name, address and contact texts are
// stored exactly as assigned.
class TBrioECFEmpresa {
public:
    const std::string& CNPJ() const { return fsCNPJ; }
    void SetCNPJ(const std::string& AValue);  // digits only, first 14
    const std::string& IE() const { return fsIE; }
    void SetIE(const std::string& AValue);  // "ISENTO" kept, else as the CNPJ
    const std::string& IM() const { return fsIM; }
    void SetIM(const std::string& AValue);  // as the CNPJ
    std::string RazaoSocial, Endereco, Cep, Cidade, Uf, Telefone, Contato, Email;

private:
    std::string fsCNPJ, fsIE, fsIM;
};

class TBrioECFArquivo {
public:
    const std::string& Nome() const { return fsNome; }
    void SetNome(const std::string& AValue);  // first 40 characters, trimmed
    const std::string& MD5() const { return fsMD5; }
    void SetMD5(const std::string& AValue);  // first 32 characters, trimmed, upper case

private:
    std::string fsNome, fsMD5;
};

class TBrioECFArquivos : public TBrioPAFLista<TBrioECFArquivo> {
public:
    using TBrioPAFLista::Add;
    // The using line above keeps the inherited Add(unique_ptr) visible. Without it this overload
    // would hide that one, and the call this method makes to it would not compile. Returns the
    // index of the new item.
    int Add(const std::string& Nome);
};

class TBrioECFInfoPaf {
public:
    std::string Nome;
    const std::string& Versao() const { return fsVersao; }
    void SetVersao(const std::string& AValue);  // first 10 characters, trimmed
    // Lends the member itself, so name and hash are set in place through SetNome and SetMD5.
    TBrioECFArquivo& PrincipalExe() { return fsPrincipalExe; }
    std::string BancoDados, Linguagem, SistemaOperacional;
    // The three enum fields start at the first value of their type, so an unset choice cannot be
    // told from one set to that value.
    TBrioPAFTipoFuncionamento TipoFuncionamento = tpfStandAlone;
    TBrioPAFTipoDesenvolvimento TipoDesenvolvimento = tpdComercializavel;
    TBrioPAFTipoIntegracao IntegracaoPAFECF = tpiRetaguarda;
    std::string PerfilRequisitos, UFContribuinte;
    // Every flag starts false: a capability has to be switched on explicitly.
    bool RealizaPreVenda = false, RealizaDAVECF = false, RealizaDAVNaoFiscal = false, RealizaDAVOS = false,
         DAVConfAnexoII = false, RealizaLancamentoMesa = false, IndiceTecnicoProd = false,
         BarSimilarECFRestaurante = false, BarSimilarECFComum = false, BarSimilarBalanca = false,
         UsaImpressoraNaoFiscal = false, DAVDiscrFormula = false, ImpedeVendaVlrZero = false,
         AcumulaVolumeDiario = false, ArmazenaEncerranteIniFinal = false, EmiteContrEncerrAposREDZLEIX = false,
         IntegradoComBombas = false, CriaAbastDivergEncerrante = false, CadastroPlacaBomba = false,
         TransportePassageiro = false, TotalizaValoresLista = false, TransfPreVenda = false, TransfDAV = false,
         RecompoeGT = false, RecompoeNumSerie = false, EmitePED = false, CupomMania = false, MinasLegal = false,
         NotaLegalDF = false, ParaibaLegal = false, TrocoEmCartao = false;

private:
    std::string fsVersao;
    TBrioECFArquivo fsPrincipalExe;
};

class TBrioAACECF {
public:
    std::string NumeroSerie;
    int32_t CRO = 0;
    double ValorGT() const { return fsValorGT; }
    // A tie goes to the even digit: 0.125 becomes 0.12 and 0.375 becomes 0.38.
    void SetValorGT(double AValue);  // two decimals, half to even
    rtl::TDateTime DtHrAtualizado = 0;
    int32_t CNI = 0;
    // The moment is written to the second, so a fraction of a second in DtHrAtualizado does not
    // survive a trip through the line.
    std::string LinhaDados() const;
    void SetLinhaDados(const std::string& AValue);

private:
    double fsValorGT = 0;
};

class TBrioAACECFs : public TBrioPAFLista<TBrioAACECF> {};

// Cannot be copied, because the parts are held by unique_ptr, nor moved, because the declared
// destructor suppresses the implicit move. Pass it by reference.
class TBrioECFIdentificacaoPAF {
public:
    TBrioECFIdentificacaoPAF();
    ~TBrioECFIdentificacaoPAF();
    std::string NumeroLaudo;
    rtl::TDateTime DataLaudo = 0;
    std::string NumeroCredencimento;
    std::string VersaoER;
    // This and the next four accessors lend objects that exist from construction to destruction.
    // The references stay valid for that time and must not be deleted or kept longer.
    TBrioECFInfoPaf& Paf() { return *fsPaf; }
    TBrioECFEmpresa& Empresa() { return *fsEmpresa; }
    TBrioECFArquivos& OutrosArquivos() { return *fsOutrosArquivos; }
    TBrioAACECFs& ECFsAutorizados() { return *fsECFsAutorizados; }
    TBrioECFArquivo& ArquivoListaAutenticados() { return *fsArquivoListaAutenticados; }

private:
    std::unique_ptr<TBrioECFInfoPaf> fsPaf;
    std::unique_ptr<TBrioECFEmpresa> fsEmpresa;
    std::unique_ptr<TBrioECFArquivos> fsOutrosArquivos;
    std::unique_ptr<TBrioAACECFs> fsECFsAutorizados;
    std::unique_ptr<TBrioECFArquivo> fsArquivoListaAutenticados;
};

class TBrioECFDAV {
public:
    std::string Numero;
    std::string Titulo;
    int32_t COO_Dav = 0;
    int32_t COO_Cupom = 0;
    rtl::TDateTime DtEmissao = 0;
    double Valor = 0;
    void Assign(const TBrioECFDAV& Source) { *this = Source; }
};

// Inline: the printer component's report of issued DAVs uses them without this library.
class TBrioECFDAVs : public TBrioPAFLista<TBrioECFDAV> {
public:
    // By emission day, then by number as text.
    void Ordenar() {
        // The date is written year first in eight digits, so text order equals day order. The time
        // of day is left out, and numbers compare as text: on one day "10" comes before "9", while
        // "0009" comes before "0010".
        auto chave = [](const TBrioECFDAV& d) {
            return rtl::FormatDateTime("yyyymmdd", d.DtEmissao) + rtl::Trim(d.Numero);
        };
        // Stable, so DAVs with equal keys keep the order they were added in. Only the pointers
        // move: references to records remain valid, but indexes taken earlier do not. The list
        // must hold no null item, since both sides are dereferenced.
        std::stable_sort(FItens.begin(), FItens.end(),
                         [&](const auto& a, const auto& b) { return chave(*a) < chave(*b); });
    }
    // Adds the values as they are, without rounding; an empty list gives 0.
    double ValorTotalAcumulado() const {
        double total = 0;
        for (const auto& d : FItens) total += d->Valor;
        return total;
    }
};

}  // namespace paf
