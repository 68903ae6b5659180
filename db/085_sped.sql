-- The SPED files: purchases and their items, the chart of accounts and the
-- cost centres of the fixed assets, the company's and the accountant's
-- further data, and the daily fuel movement read by the fuel book of the
-- EFD file.

create table COMPRAS (
  ID INTEGER NOT NULL,
  IDEMPRESA INTEGER NOT NULL,
  IDFORNECEDOR INTEGER NOT NULL,
  ID_CLASSIFICACAO INTEGER NOT NULL,
  IDPLANOCONTA INTEGER,
  IDCENTROCUSTO INTEGER,
  NOTA VARCHAR(10),
  SERIE VARCHAR(3),
  MODELO VARCHAR(2),
  DATA_EMISSAO TIMESTAMP,
  DATA_COMPRA TIMESTAMP,
  TIPO_FRETE INTEGER,
  STATUS_NFE CHAR(3),
  CHAVE_NFE VARCHAR(100),
  DEVOLUCAO CHAR(1) DEFAULT 'N',
  CANCELADO CHAR(1) DEFAULT 'N',
  VALOR DOUBLE PRECISION,
  DESCONTO DOUBLE PRECISION,
  VALOR_TOTAL DOUBLE PRECISION,
  BASE_ICMS DOUBLE PRECISION,
  VALOR_ICMS DOUBLE PRECISION,
  BASE_ICMS_ST DOUBLE PRECISION,
  VALOR_ICMS_ST DOUBLE PRECISION,
  VALOR_IPI DOUBLE PRECISION,
  VALOR_PIS DOUBLE PRECISION,
  VALOR_COFINS DOUBLE PRECISION,
  VALOR_FRETE DOUBLE PRECISION,
  VALOR_SEGURO DOUBLE PRECISION,
  VALOR_OUTROS DOUBLE PRECISION,
  constraint pk_compras primary key (id)
);
create index ix_compras_data on COMPRAS (DATA_COMPRA);

create table COMPRAS_ITENS (
  ID INTEGER NOT NULL,
  IDCOMPRA INTEGER NOT NULL,
  IDPRODUTO INTEGER NOT NULL,
  DESCRICAO VARCHAR(50),
  UNIDADE CHAR(3),
  QUANTIDADE DOUBLE PRECISION,
  VALOR DOUBLE PRECISION,
  DESCONTO DOUBLE PRECISION,
  VALOR_TOTAL DOUBLE PRECISION,
  CANCELADO CHAR(1) DEFAULT 'N',
  CST VARCHAR(3),
  CFOP VARCHAR(5),
  ALIQ_ICMS DOUBLE PRECISION,
  BASE_ICMS DOUBLE PRECISION,
  VALOR_ICMS DOUBLE PRECISION,
  ALIQ_ICMS_ST DOUBLE PRECISION,
  BASE_ICMS_ST DOUBLE PRECISION,
  VALOR_ICMS_ST DOUBLE PRECISION,
  CST_IPI CHAR(2),
  ALIQ_IPI DOUBLE PRECISION,
  BASE_IPI DOUBLE PRECISION,
  VALOR_IPI DOUBLE PRECISION,
  CST_PIS CHAR(2),
  ALIQ_PIS DOUBLE PRECISION,
  BASE_PIS DOUBLE PRECISION,
  VALOR_PIS DOUBLE PRECISION,
  CST_COFINS CHAR(2),
  ALIQ_COFINS DOUBLE PRECISION,
  BASE_COFINS DOUBLE PRECISION,
  VALOR_COFINS DOUBLE PRECISION,
  constraint pk_compras_itens primary key (id)
);
create index ix_compras_itens_compra on COMPRAS_ITENS (IDCOMPRA);

create table PLANOCONTA (
  ID INTEGER NOT NULL,
  IDCONTAMASTER INTEGER DEFAULT 0,
  CODIGO VARCHAR(30),
  DESCRICAO VARCHAR(100),
  TIPO_CONTA CHAR(1),
  constraint pk_planoconta primary key (id)
);

create table CENTROCUSTO (
  ID INTEGER NOT NULL,
  DESCRICAO VARCHAR(100),
  constraint pk_centrocusto primary key (id)
);

create generator COMPRAS_ID;
create generator COMPRAS_ITENS_ID;
create generator PLANOCONTA_ID;
create generator CENTROCUSTO_ID;

alter table EMPRESA
  add COD_SUFRAMA VARCHAR(9),
  add VERSAO_LAYOUT VARCHAR(3),
  add PERFIL_APRESENTA VARCHAR(1),
  add INDICADOR_ATV INTEGER,
  add COD_PAIS VARCHAR(5),
  add COD_RECEITA VARCHAR(8);

alter table CONTADOR
  add CONTABILIDADE VARCHAR(200),
  add END_NUM VARCHAR(20),
  add END_COMPL VARCHAR(200),
  add CIDADE VARCHAR(200),
  add UF VARCHAR(2),
  add REGISTRO VARCHAR(4),
  add CONTADOR VARCHAR(200),
  add CPF_CONTADOR VARCHAR(20),
  add CRC_CONTADOR VARCHAR(15),
  add SITE VARCHAR(200);

set term ^ ;

-- The fuel movement of a period, one row per fuel product and day with
-- sales or receipts: the book's opening stock is the closing stock of the
-- day before, walked back from the current stock through the later movement.
create procedure RETORNA_MOV_COMBUSTIVEL (PDATAI TIMESTAMP, PDATAF TIMESTAMP, PEMPRESA INTEGER)
returns (ID_PRODUTO INTEGER, DATA_EMISSAO DATE, EST_ABERTURA DOUBLE PRECISION, VOL_ENTRADA DOUBLE PRECISION,
         VOL_DISPONIVEL DOUBLE PRECISION, VOL_SAIDA DOUBLE PRECISION, EST_ESCRITURAL DOUBLE PRECISION,
         VAL_AJUSTE_PERDA DOUBLE PRECISION, VAL_AJUSTE_GANHO DOUBLE PRECISION, FECH_FISICO DOUBLE PRECISION)
as
declare variable atual DOUBLE PRECISION;
declare variable depois_saida DOUBLE PRECISION;
declare variable depois_entrada DOUBLE PRECISION;
begin
  for select distinct p.id, cast(m.dia as date) from produtos p
      join (select pi.idproduto as idp, cast(pe.data_entrega as date) as dia from pedido pe
              join pedido_itens pi on pi.idpedido = pe.id
             where pe.data_entrega between :pdatai and :pdataf and pe.cancelado = 'N'
               and pi.cancelado = 'N' and pe.idempresa = :pempresa
            union
            select ci.idproduto, cast(c.data_compra as date) from compras c
              join compras_itens ci on ci.idcompra = c.id
             where c.data_compra between :pdatai and :pdataf and c.cancelado = 'N'
               and ci.cancelado = 'N' and c.idempresa = :pempresa) m on m.idp = p.id
     where p.combustivel = 'S'
     order by 1, 2
      into :id_produto, :data_emissao do
  begin
    select coalesce(sum(quantidade), 0) from estoque where idproduto = :id_produto and idempresa = :pempresa
      into :atual;
    select coalesce(sum(pi.quantidade), 0) from pedido pe join pedido_itens pi on pi.idpedido = pe.id
     where cast(pe.data_entrega as date) >= :data_emissao and pe.cancelado = 'N' and pi.cancelado = 'N'
       and pe.idempresa = :pempresa and pi.idproduto = :id_produto
      into :depois_saida;
    select coalesce(sum(ci.quantidade), 0) from compras c join compras_itens ci on ci.idcompra = c.id
     where cast(c.data_compra as date) >= :data_emissao and c.cancelado = 'N' and ci.cancelado = 'N'
       and c.idempresa = :pempresa and ci.idproduto = :id_produto
      into :depois_entrada;
    select coalesce(sum(pi.quantidade), 0) from pedido pe join pedido_itens pi on pi.idpedido = pe.id
     where cast(pe.data_entrega as date) = :data_emissao and pe.cancelado = 'N' and pi.cancelado = 'N'
       and pe.idempresa = :pempresa and pi.idproduto = :id_produto
      into :vol_saida;
    select coalesce(sum(ci.quantidade), 0) from compras c join compras_itens ci on ci.idcompra = c.id
     where cast(c.data_compra as date) = :data_emissao and c.cancelado = 'N' and ci.cancelado = 'N'
       and c.idempresa = :pempresa and ci.idproduto = :id_produto
      into :vol_entrada;
    est_abertura = atual + depois_saida - depois_entrada;
    vol_disponivel = est_abertura + vol_entrada;
    est_escritural = vol_disponivel - vol_saida;
    val_ajuste_perda = 0;
    val_ajuste_ganho = 0;
    fech_fisico = est_escritural;
    suspend;
  end
end^

-- The same movement of one day per tank of the product; a product with
-- several tanks books the day on its first tank.
create procedure RETORNA_MOV_COMBUSTIVEL_TQ (PDATA TIMESTAMP, PIDPRODUTO INTEGER, PEMPRESA INTEGER)
returns (NUM_TANQUE INTEGER, ID_TANQUE INTEGER, EST_ABERTURA DOUBLE PRECISION, VOL_ENTRADA DOUBLE PRECISION,
         VOL_DISPONIVEL DOUBLE PRECISION, VOL_SAIDA DOUBLE PRECISION, EST_ESCRITURAL DOUBLE PRECISION,
         VAL_AJUSTE_PERDA DOUBLE PRECISION, VAL_AJUSTE_GANHO DOUBLE PRECISION, FECH_FISICO DOUBLE PRECISION)
as
declare variable primeiro INTEGER;
begin
  select min(id) from tanques_abastec where id_produto = :pidproduto into :primeiro;
  for select id, tanque_numero from tanques_abastec where id_produto = :pidproduto order by id
      into :id_tanque, :num_tanque do
  begin
    est_abertura = 0; vol_entrada = 0; vol_disponivel = 0; vol_saida = 0; est_escritural = 0;
    val_ajuste_perda = 0; val_ajuste_ganho = 0; fech_fisico = 0;
    if (id_tanque = primeiro) then
      select first 1 est_abertura, vol_entrada, vol_disponivel, vol_saida, est_escritural,
             val_ajuste_perda, val_ajuste_ganho, fech_fisico
        from retorna_mov_combustivel(cast(:pdata as date), dateadd(86399 second to cast(cast(:pdata as date) as timestamp)), :pempresa)
       where id_produto = :pidproduto
        into :est_abertura, :vol_entrada, :vol_disponivel, :vol_saida, :est_escritural,
             :val_ajuste_perda, :val_ajuste_ganho, :fech_fisico;
    suspend;
  end
end^

-- The nozzles of a tank on one day: the first and last totalizer readings
-- and the volume sold.
create procedure RETORNA_MOV_COMBUSTIVEL_BC (NUM_TANQUE INTEGER, PDATA TIMESTAMP)
returns (NUM_BICO VARCHAR(3), NR_INTERV VARCHAR(10), MOT_INTERV VARCHAR(50), NOM_INTERV VARCHAR(30),
         CNPJ_INTERV VARCHAR(14), CPF_INTERV VARCHAR(11), VAL_FECHA DOUBLE PRECISION, VAL_ABERT DOUBLE PRECISION,
         VOL_AFERI DOUBLE PRECISION, VOL_VENDAS DOUBLE PRECISION)
as
declare variable idbico INTEGER;
begin
  for select id, bico_concentrador from bicos_abastec where id_tanque = :num_tanque order by id
      into :idbico, :num_bico do
  begin
    nr_interv = ''; mot_interv = ''; nom_interv = ''; cnpj_interv = ''; cpf_interv = '';
    vol_aferi = 0;
    select coalesce(min(pi.ei), 0), coalesce(max(pi.ef), 0), coalesce(sum(pi.quantidade), 0)
      from pedido pe join pedido_itens pi on pi.idpedido = pe.id
     where cast(pe.data_entrega as date) = cast(:pdata as date) and pe.cancelado = 'N'
       and pi.cancelado = 'N' and pi.id_bico = :idbico
      into :val_abert, :val_fecha, :vol_vendas;
    suspend;
  end
end^

set term ; ^
