#pragma once
// Sintegra file component: the records of one file, held in memory until
// GeraArquivo writes them as fixed-width lines.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/rtl/SysUtils.h"

enum TVersaoValidador { vv523, vv524 };
enum TVersaoEan { eanIndefinido, ean8, ean12, ean13, ean14 };
enum TTipoReceita { trPropria, trTerceiros, trRessarcimento };

// Base of every record: records are owned and destroyed through their lists.
//
// A file's records come by the thousand and go all at once, when it is written: they are carved
// one after another out of large blocks of their thread, and a block goes back to the heap when
// its last record is destroyed (a record destroyed right after it was made, such as a repeated
// code a list drops, gives its room back at once).
class TRegistroSintegra {
public:
    TRegistroSintegra() = default;
    TRegistroSintegra(const TRegistroSintegra&) = default;
    TRegistroSintegra& operator=(const TRegistroSintegra&) = default;
    virtual ~TRegistroSintegra();

    static void* operator new(std::size_t tamanho);
    // `tamanho` is the size of the record's own class, as given to operator new.
    static void operator delete(void* registro, std::size_t tamanho) noexcept;
    static void* operator new(std::size_t, void* lugar) noexcept { return lugar; }
    static void operator delete(void*, void*) noexcept {}
};

// Raises the list index error.
[[noreturn]] void SintegraErroIndice(int index, int count);

// Owning list of records in insertion order. An item can be handed over to
// another owner (Entregar); the list then only refers to it.
template <class T>
class TListaSintegra {
public:
    TListaSintegra() = default;
    TListaSintegra(const TListaSintegra&) = delete;
    TListaSintegra& operator=(const TListaSintegra&) = delete;

    int Count() const { return static_cast<int>(FItens.size()); }
    bool Vazia() const { return FItens.empty(); }

    // Takes ownership; returns the index of the record.
    int Add(std::unique_ptr<T> registro) {
        T* ref = registro.get();
        FItens.push_back(Item{std::move(registro), ref});
        return Count() - 1;
    }
    T* GetObject(int index) const { return FItens[Verifica(index)].Ref; }
    T* Objects(int index) const { return GetObject(index); }
    T* operator[](int index) const { return GetObject(index); }
    // Puts the record at that position; the one that stood there is destroyed
    // when the list owned it.
    void SetObject(int index, std::unique_ptr<T> registro) {
        Item& item = FItens[Verifica(index)];
        item.Ref = registro.get();
        item.Proprio = std::move(registro);
    }
    void Clear() { FItens.clear(); }
    // Passes each record to `f` in order, destroying each one the list owns right after, while its
    // memory is still at hand. The list is empty afterwards, also when `f` throws.
    template <class F>
    void Consome(F f) {
        try {
            for (Item& item : FItens) {
                f(static_cast<const T&>(*item.Ref));
                item.Proprio.reset();
            }
        } catch (...) {
            FItens.clear();
            throw;
        }
        FItens.clear();
    }

    // Hands the record at `index` to a new owner; the list keeps referring to it.
    std::unique_ptr<T> Entregar(int index) { return std::move(FItens[Verifica(index)].Proprio); }

    template <class Menor>
    void Ordenar(Menor menor) {
        std::stable_sort(FItens.begin(), FItens.end(),
                         [&](const Item& a, const Item& b) { return menor(*a.Ref, *b.Ref); });
    }

    // Iteration over the records.
    class Iterador {
    public:
        Iterador(const TListaSintegra* lista, size_t i) : FLista(lista), FI(i) {}
        T& operator*() const { return *FLista->FItens[FI].Ref; }
        Iterador& operator++() { ++FI; return *this; }
        bool operator!=(const Iterador& o) const { return FI != o.FI; }

    private:
        const TListaSintegra* FLista;
        size_t FI;
    };
    Iterador begin() const { return Iterador(this, 0); }
    Iterador end() const { return Iterador(this, FItens.size()); }

protected:
    size_t Verifica(int index) const {
        if (index < 0 || index >= Count()) SintegraErroIndice(index, Count());
        return static_cast<size_t>(index);
    }
    struct Item {
        std::unique_ptr<T> Proprio;
        T* Ref;
    };
    std::vector<Item> FItens;
};

// A list that keeps one record per `Codigo`: adding a code already there returns the index of
// the first one and drops the new record. The codes are found through a hash index.
template <class T>
class TListaPorCodigo : public TListaSintegra<T> {
public:
    int Add(std::unique_ptr<T> registro) {
        if (FIndexados != this->FItens.size()) Reindexa();  // cleared or changed elsewhere
        const auto it = FPorCodigo.find(registro->Codigo);
        if (it != FPorCodigo.end()) {
            if (it->second < this->Count() && this->FItens[static_cast<size_t>(it->second)].Ref->Codigo == it->first)
                return it->second;
            Reindexa();
            if (const auto de = FPorCodigo.find(registro->Codigo); de != FPorCodigo.end()) return de->second;
        }
        const TCodigo codigo = registro->Codigo;
        const int i = TListaSintegra<T>::Add(std::move(registro));
        FPorCodigo.emplace(codigo, i);
        ++FIndexados;
        return i;
    }

private:
    using TCodigo = std::decay_t<decltype(std::declval<T&>().Codigo)>;
    void Reindexa() {
        FPorCodigo.clear();
        for (size_t i = 0; i < this->FItens.size(); ++i)
            FPorCodigo.emplace(this->FItens[i].Ref->Codigo, static_cast<int>(i));
        FIndexados = this->FItens.size();
    }
    std::unordered_map<TCodigo, int> FPorCodigo;
    size_t FIndexados = 0;
};

class TRegistro10 : public TRegistroSintegra {
public:
    std::string CNPJ;
    std::string Inscricao;
    std::string RazaoSocial;
    std::string Cidade;
    std::string Estado;
    std::string Telefone;
    rtl::TDateTime DataInicial = 0;
    rtl::TDateTime DataFinal = 0;
    std::string CodigoConvenio;
    std::string NaturezaInformacoes;
    std::string FinalidadeArquivo;
};

class TRegistro11 : public TRegistroSintegra {
public:
    std::string Endereco;
    std::string Numero;
    std::string Complemento;
    std::string Bairro;
    std::string Cep;
    std::string Responsavel;
    std::string Telefone;
};

class TRegistro54 : public TRegistroSintegra {
public:
    std::string CPFCNPJ;
    std::string Modelo;
    std::string Serie;
    std::string Numero;
    std::string CFOP;
    std::string CST;
    int NumeroItem = 0;
    std::string Codigo;
    std::string Descricao;
    double Quantidade = 0;
    double Valor = 0;
    double ValorDescontoDespesa = 0;
    double BasedeCalculo = 0;
    double BaseST = 0;
    double ValorIpi = 0;
    double Aliquota = 0;
};
class TRegistros54 : public TListaSintegra<TRegistro54> {};

class TRegistro56 : public TRegistroSintegra {
public:
    std::string Cnpj;
    std::string Modelo;
    std::string Serie;
    std::string Numero;
    std::string Cfop;
    std::string Cst;
    int NumeroItem = 0;
    std::string Codigo;
    std::string TipoOperacao;
    std::string CnpjConcessionaria;
    double Ipi = 0;
    std::string Chassi;
};
class TRegistros56 : public TListaSintegra<TRegistro56> {};

class TRegistro50 : public TRegistroSintegra {
public:
    std::string CPFCNPJ;
    std::string Inscricao;
    rtl::TDateTime DataDocumento = 0;
    std::string UF;
    std::string Modelo;
    std::string Serie;
    std::string Numero;
    std::string Cfop;
    std::string EmissorDocumento;
    double ValorContabil = 0;
    double BasedeCalculo = 0;
    double Icms = 0;
    double Isentas = 0;
    double Outras = 0;
    double Aliquota = 0;
    std::string Situacao;
    // Owned lists of the document; the writer takes the 54 and 56 lines from
    // the component's own lists.
    TRegistros54 Registros54;
    TRegistros56 Registros56;
};
class TRegistros50 : public TListaSintegra<TRegistro50> {};

class TRegistro51 : public TRegistroSintegra {
public:
    std::string CPFCNPJ;
    std::string Inscricao;
    rtl::TDateTime DataDocumento = 0;
    std::string Estado;
    std::string Serie;
    std::string Numero;
    std::string CFOP;
    double ValorContabil = 0;
    double ValorIpi = 0;
    double ValorOutras = 0;
    double ValorIsentas = 0;
    std::string Situacao;
};
class TRegistros51 : public TListaSintegra<TRegistro51> {};

class TRegistro53 : public TRegistroSintegra {
public:
    std::string CPFCNPJ;
    std::string Inscricao;
    rtl::TDateTime DataDocumento = 0;
    std::string Estado;
    std::string Modelo;
    std::string Serie;
    std::string Numero;
    std::string CFOP;
    std::string Emitente;
    double BaseST = 0;
    double IcmsRetido = 0;
    double Despesas = 0;
    std::string Situacao;
    std::string CodigoAntecipacao;
};
class TRegistros53 : public TListaSintegra<TRegistro53> {};

class TRegistro55 : public TRegistroSintegra {
public:
    std::string CNPJ;
    std::string Inscricao;
    rtl::TDateTime DataPagamento = 0;
    std::string UF;
    std::string UFFavorecida;
    int Banco = 0;
    int Agencia = 0;
    std::string Numero;
    double Valor = 0;
    rtl::TDateTime Vencimento = 0;
    std::string MesAno;
    std::string NumeroConvenio;
};
class TRegistros55 : public TListaSintegra<TRegistro55> {};

class TRegistro60A : public TRegistroSintegra {
public:
    rtl::TDateTime Emissao = 0;
    std::string NumSerie;
    std::string StAliquota;
    double Valor = 0;
};
class TRegistros60A : public TListaSintegra<TRegistro60A> {};

class TRegistro60D : public TRegistroSintegra {
public:
    rtl::TDateTime Emissao = 0;
    std::string NumSerie;
    std::string Codigo;
    double Quantidade = 0;
    double Valor = 0;
    double BaseDeCalculo = 0;
    std::string StAliquota;
    double ValorIcms = 0;
};
class TRegistros60D : public TListaSintegra<TRegistro60D> {};

class TRegistro60I : public TRegistroSintegra {
public:
    rtl::TDateTime Emissao = 0;
    std::string NumSerie;
    std::string ModeloDoc;
    std::string Cupom;
    int Item = 0;
    std::string Codigo;
    double Quantidade = 0;
    double Valor = 0;
    double BaseDeCalculo = 0;
    std::string StAliquota;
    double ValorIcms = 0;
};
class TRegistros60I : public TListaSintegra<TRegistro60I> {};

class TRegistro60M : public TRegistroSintegra {
public:
    // Owned: the day's 60A, 60D and 60I records.
    TRegistros60A Regs60A;
    TRegistros60D Regs60D;
    TRegistros60I Regs60I;
    rtl::TDateTime Emissao = 0;
    std::string NumSerie;
    int NumOrdem = 0;
    std::string ModeloDoc;
    int CooInicial = 0;
    int CooFinal = 0;
    int CRZ = 0;
    int CRO = 0;
    double VendaBruta = 0;
    double ValorGT = 0;
};
class TRegistros60M : public TListaSintegra<TRegistro60M> {};

class TRegistro60R : public TRegistroSintegra {
public:
    std::string MesAno;
    std::string Codigo;
    double Qtd = 0;
    double Valor = 0;
    double BaseDeCalculo = 0;
    std::string Aliquota;
};
class TRegistros60R : public TListaSintegra<TRegistro60R> {};

class TRegistro61 : public TRegistroSintegra {
public:
    rtl::TDateTime Emissao = 0;
    std::string Modelo;
    std::string Serie;
    std::string SubSerie;
    int NumOrdemInicial = 0;
    int NumOrdemFinal = 0;
    double Valor = 0;
    double BaseDeCalculo = 0;
    double ValorIcms = 0;
    double Isentas = 0;
    double Outras = 0;
    double Aliquota = 0;
};
class TRegistros61 : public TListaSintegra<TRegistro61> {};

class TRegistro61R : public TRegistroSintegra {
public:
    std::string MesAno;
    std::string Codigo;
    double Qtd = 0;
    double Valor = 0;
    double BaseDeCalculo = 0;
    double Aliquota = 0;
};
class TRegistros61R : public TListaSintegra<TRegistro61R> {};

class TRegistro70 : public TRegistroSintegra {
public:
    std::string CPFCNPJ;
    std::string Inscricao;
    rtl::TDateTime DataDocumento = 0;
    std::string UF;
    std::string Modelo;
    std::string Serie;
    std::string SubSerie;
    std::string Numero;
    std::string Cfop;
    double ValorContabil = 0;
    double BasedeCalculo = 0;
    double Icms = 0;
    double Isentas = 0;
    double Outras = 0;
    std::string CifFobOutros;
    std::string Situacao;
};
class TRegistros70 : public TListaSintegra<TRegistro70> {};

class TRegistro71 : public TRegistroSintegra {
public:
    std::string CPFCNPJ;
    std::string Inscricao;
    rtl::TDateTime DataDocumento = 0;
    std::string Modelo;
    std::string Serie;
    std::string SubSerie;
    std::string Numero;
    std::string UF;
    std::string CPFCNPJNF;
    std::string InscricaoNF;
    rtl::TDateTime DataNF = 0;
    std::string ModeloNF;
    std::string SerieNF;
    std::string NumeroNF;
    std::string UFNF;
    double ValorNF = 0;
};
class TRegistros71 : public TListaSintegra<TRegistro71> {};

class TRegistro74 : public TRegistroSintegra {
public:
    rtl::TDateTime Data = 0;
    std::string Codigo;
    double Quantidade = 0;
    double ValorProduto = 0;
    std::string CodigoPosse;
    std::string CNPJPossuidor;
    std::string InscricaoPossuidor;
    std::string UFPossuidor;
};
// One record per Codigo: a repeated code keeps the first record.
class TRegistros74 : public TListaPorCodigo<TRegistro74> {};

class TRegistro75 : public TRegistroSintegra {
public:
    rtl::TDateTime DataInicial = 0;
    rtl::TDateTime DataFinal = 0;
    std::string Codigo;
    std::string NCM;
    std::string Descricao;
    std::string Unidade;
    double AliquotaIpi = 0;
    double AliquotaICMS = 0;
    double Reducao = 0;
    double BaseST = 0;
};
// One record per Codigo: a repeated code keeps the first record.
class TRegistros75 : public TListaPorCodigo<TRegistro75> {};

class TRegistro76 : public TRegistroSintegra {
public:
    std::string CPFCNPJ;
    std::string Inscricao;
    int Modelo = 0;
    std::string Serie;
    std::string SubSerie;
    int Numero = 0;
    std::string Cfop;
    TTipoReceita TipoReceita = trPropria;
    rtl::TDateTime DataDocumento = 0;
    std::string Uf;
    double ValorTotal = 0;
    double BasedeCalculo = 0;
    double Icms = 0;
    double Isentas = 0;
    double Outras = 0;
    int Aliquota = 0;
    std::string Situacao;
};
class TRegistros76 : public TListaSintegra<TRegistro76> {};

class TRegistro77 : public TRegistroSintegra {
public:
    std::string CPFCNPJ;
    int Modelo = 0;
    std::string Serie;
    std::string SubSerie;
    int Numero = 0;
    std::string Cfop;
    TTipoReceita TipoReceita = trPropria;
    int NumeroItem = 0;
    std::string Codigo;
    double Quantidade = 0;
    double ValorServico = 0;
    double ValorDesconto = 0;
    double BaseDeCalculo = 0;
    int Aliquota = 0;
    std::string CNPJMF;
    int NumeroTerminal = 0;
};
class TRegistros77 : public TListaSintegra<TRegistro77> {};

class TRegistro85 : public TRegistroSintegra {
public:
    std::string Declaracao;
    rtl::TDateTime DataDeclaracao = 0;
    std::string NaturezaExportacao;
    std::string RegistroExportacao;
    rtl::TDateTime DataRegistro = 0;
    std::string Conhecimento;
    rtl::TDateTime DataConhecimento = 0;
    std::string TipoConhecimento;
    std::string Pais;
    rtl::TDateTime DataAverbacao = 0;
    std::string NumeroNotaFiscal;
    rtl::TDateTime DataNotaFiscal = 0;
    std::string Modelo;
    std::string Serie;
};
class TRegistros85 : public TListaSintegra<TRegistro85> {};

class TRegistro86 : public TRegistroSintegra {
public:
    std::string RegistroExportacao;
    rtl::TDateTime DataRegistro = 0;
    std::string CPFCNPJ;
    std::string Inscricao;
    std::string UF;
    std::string NumeroNotaFiscal;
    rtl::TDateTime DataDocumento = 0;
    std::string Modelo;
    std::string Serie;
    std::string Codigo;
    double Quantidade = 0;
    double ValorUnitario = 0;
    double ValorTotalProduto = 0;
    std::string Relacionamento;
};
class TRegistros86 : public TListaSintegra<TRegistro86> {};

class TRegistro88Ean : public TRegistroSintegra {
public:
    TVersaoEan VersaoEan = eanIndefinido;
    int64_t Codigo = 0;
    std::string Descricao;
    std::string Unidade;
    std::string CodigoBarras;
};
// One record per Codigo: a repeated code keeps the first record.
class TRegistros88Ean : public TListaPorCodigo<TRegistro88Ean> {};

class TRegistro88EC : public TRegistroSintegra {
public:
    std::string NomeContabilista;
    std::string CPFContabilista;
    std::string CRCContabilista;
    std::string TelefoneContabilista;
    std::string EmailContabilista;
    int AlteraContabilista = 0;
};

class TRegistro88SF : public TRegistroSintegra {
public:
    std::string NomeEmpresa;
    std::string CNPJEmpresa;
    std::string CPFTecnico;
    std::string TelefoneEmpresa;
    std::string EmailEmpresa;
    int AlteraEmpresa = 0;
};

class TRegistro88C : public TRegistroSintegra {
public:
    std::string CPFCNPJ;
    std::string Modelo;
    std::string Serie;
    std::string Numero;
    std::string CFOP;
    int NumeroItem = 0;
    std::string Codigo;
    double Quantidade = 0;
    double BaseST = 0;
    double ValorIcmsSTRepassar = 0;
    double ValorIcmsSTComplementar = 0;
    double BasedeCalculoRetencao = 0;
    double ValorParcelaImpostoRetido = 0;
};
class TRegistros88C : public TListaSintegra<TRegistro88C> {};

class TRegistro88D : public TRegistroSintegra {
public:
    std::string CPFCNPJ;
    std::string Inscricao;
    std::string UF;
    std::string Modelo;
    std::string Serie;
    std::string Numero;
    std::string EmissorDocumento;
    rtl::TDateTime DataDocumento = 0;
    rtl::TDateTime DataSaidaEntrada = 0;
    std::string CNPJLocalSaida;
    std::string UFLocalSaida;
    std::string IeLocalSaida;
    std::string CNPJLocalEntrega;
    std::string UFLocalEntrega;
    std::string IeLocalEntrega;
};
class TRegistros88D : public TListaSintegra<TRegistro88D> {};

class TRegistro88E : public TRegistroSintegra {
public:
    std::string CPFCNPJ;
    std::string Inscricao;
    std::string CodigoInformate;
    std::string CodigoSefaz;
};
class TRegistros88E : public TListaSintegra<TRegistro88E> {};

class TRegistro88T : public TRegistroSintegra {
public:
    std::string CPFCNPJ;
    rtl::TDateTime DataDocumento = 0;
    std::string UF;
    std::string Modelo;
    std::string Serie;
    std::string Numero;
    std::string EmissorDocumento;
    std::string CifFob;
    std::string CPFCNPJFrete;
    std::string UFFrete;
    std::string IeFrete;
    int Modal = 0;
    std::string Placa1;
    std::string UFPlaca1;
    std::string Placa2;
    std::string UFPlaca2;
    std::string Placa3;
    std::string UFPlaca3;
};
class TRegistros88T : public TListaSintegra<TRegistro88T> {};

class TRegistro88SP02 : public TRegistroSintegra {
public:
    rtl::TDateTime DataEstoque = 0;
    std::string CodProduto;
    std::string Descricao;
    std::string UnidadeMedida;
    double Quantidade = 0;
    double ValorUnitario = 0;
    double ValorTotal = 0;
    std::string CodigoPosse;
    std::string Cnpj;
    std::string Ie;
    std::string Uf;
};
class TRegistros88SP02 : public TListaSintegra<TRegistro88SP02> {};

class TRegistro88SP03 : public TRegistroSintegra {
public:
    std::string Cnpj;
    std::string Ie;
    rtl::TDateTime DataRecebimento = 0;
    std::string Uf;
    std::string Modelo;
    std::string Serie;
    std::string Numero;
    std::string Cfop;
    std::string Emitente;
    double ValorTotal = 0;
    double BaseCalculo = 0;
    double ValorIcms = 0;
    double Isentas = 0;
    double Outras = 0;
    double Aliquota = 0;
    std::string Situacao;
    std::string BeneficioFiscal;
    double AliquotaInterna = 0;
    rtl::TDateTime DataEmissao = 0;
    std::string MicroEmpresa;
};
class TRegistros88SP03 : public TListaSintegra<TRegistro88SP03> {};

class TRegistro88STES : public TRegistroSintegra {
public:
    std::string CNPJ;
    rtl::TDateTime DataInventario = 0;
    std::string CodigoProduto;
    double Quantidade = 0;
    double VlrICMSST = 0;
    double VlrICMSOP = 0;
};
class TRegistros88STES : public TListaSintegra<TRegistro88STES> {};

class TRegistro88STITNF : public TRegistroSintegra {
public:
    std::string CNPJ;
    std::string Modelo;
    std::string Serie;
    std::string Numero;
    std::string CFOP;
    std::string CST;
    int NumeroItem = 0;
    rtl::TDateTime DataEntrada = 0;
    std::string CodigoProduto;
    double Quantidade = 0;
    double VlrProduto = 0;
    double ValorDesconto = 0;
    double BaseICMSOP = 0;
    double BaseICMSST = 0;
    double AliquotaICMSST = 0;
    double AliquotaICMSOP = 0;
    double VlrIPI = 0;
};
class TRegistros88STITNF : public TListaSintegra<TRegistro88STITNF> {};

// The Sintegra writer: callers fill Registro10/11 (and 88EC/88SF when
// wanted), add records to the lists and call GeraArquivo.
class TBrioSintegra {
public:
    TBrioSintegra();
    ~TBrioSintegra();
    TBrioSintegra(const TBrioSintegra&) = delete;
    TBrioSintegra& operator=(const TBrioSintegra&) = delete;

    std::string FileName;
    TVersaoValidador VersaoValidador = vv524;
    std::string Versao() const { return "0.9.0a"; }
    bool Informa88SME = false;
    bool Informa88SMS = false;
    bool Informa88EAN = false;
    bool Informa88C = false;
    bool InformaSapiMG = false;

    TRegistro10& Registro10() { return FRegistro10; }
    TRegistro11& Registro11() { return FRegistro11; }
    TRegistros50& Registros50() { return FRegistros50; }
    TRegistros51& Registros51() { return FRegistros51; }
    TRegistros53& Registros53() { return FRegistros53; }
    TRegistros54& Registros54() { return FRegistros54; }
    TRegistros55& Registros55() { return FRegistros55; }
    TRegistros56& Registros56() { return FRegistros56; }
    TRegistros60M& Registros60M() { return FRegistros60M; }
    TRegistros60A& Registros60A() { return FRegistros60A; }
    TRegistros60D& Registros60D() { return FRegistros60D; }
    TRegistros60I& Registros60I() { return FRegistros60I; }
    TRegistros60R& Registros60R() { return FRegistros60R; }
    TRegistros61& Registros61() { return FRegistros61; }
    TRegistros61R& Registros61R() { return FRegistros61R; }
    TRegistros70& Registros70() { return FRegistros70; }
    TRegistros71& Registros71() { return FRegistros71; }
    TRegistros74& Registros74() { return FRegistros74; }
    TRegistros75& Registros75() { return FRegistros75; }
    TRegistros76& Registros76() { return FRegistros76; }
    TRegistros77& Registros77() { return FRegistros77; }
    TRegistros85& Registros85() { return FRegistros85; }
    TRegistros86& Registros86() { return FRegistros86; }
    TRegistros88Ean& Registros88Ean() { return FRegistros88Ean; }
    TRegistro88EC& Registro88EC() { return FRegistro88EC; }
    TRegistro88SF& Registro88SF() { return FRegistro88SF; }
    TRegistros88C& Registros88C() { return FRegistros88C; }
    TRegistros88D& Registros88D() { return FRegistros88D; }
    TRegistros88E& Registros88E() { return FRegistros88E; }
    TRegistros88T& Registros88T() { return FRegistros88T; }
    TRegistros88SP02& Registros88SP02() { return FRegistros88SP02; }
    TRegistros88SP03& Registros88SP03() { return FRegistros88SP03; }
    TRegistros88STES& Registros88STES() { return FRegistros88STES; }
    TRegistros88STITNF& Registros88STITNF() { return FRegistros88STITNF; }
    bool Ativo() const { return FAtivo; }

    // Writes the file named by FileName and empties the lists, also when
    // writing fails once the file is open.
    void GeraArquivo();
    // Empties every list; the single records keep their values.
    void LimparRegistros();

private:
    TRegistro10 FRegistro10;
    TRegistro11 FRegistro11;
    TRegistros50 FRegistros50;
    TRegistros51 FRegistros51;
    TRegistros53 FRegistros53;
    TRegistros54 FRegistros54;
    TRegistros55 FRegistros55;
    TRegistros56 FRegistros56;
    TRegistros60M FRegistros60M;
    TRegistros60A FRegistros60A;
    TRegistros60D FRegistros60D;
    TRegistros60I FRegistros60I;
    TRegistros60R FRegistros60R;
    TRegistros61 FRegistros61;
    TRegistros61R FRegistros61R;
    TRegistros70 FRegistros70;
    TRegistros71 FRegistros71;
    TRegistros74 FRegistros74;
    TRegistros75 FRegistros75;
    TRegistros76 FRegistros76;
    TRegistros77 FRegistros77;
    TRegistros85 FRegistros85;
    TRegistros86 FRegistros86;
    TRegistros88Ean FRegistros88Ean;
    TRegistro88EC FRegistro88EC;
    TRegistro88SF FRegistro88SF;
    TRegistros88C FRegistros88C;
    TRegistros88D FRegistros88D;
    TRegistros88E FRegistros88E;
    TRegistros88T FRegistros88T;
    TRegistros88SP02 FRegistros88SP02;
    TRegistros88SP03 FRegistros88SP03;
    TRegistros88STES FRegistros88STES;
    TRegistros88STITNF FRegistros88STITNF;
    bool FAtivo = false;
};
