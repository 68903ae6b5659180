-- Orders whose stock movement is still to be walked: noted in the transaction that books
-- the sale (or the cancellation), taken away in the transaction that moves the stock.
create table ESTOQUE_PENDENTE (
  ID INTEGER NOT NULL,
  IDPEDIDO INTEGER NOT NULL,
  TIPO_MOV INTEGER NOT NULL,
  CAIXA VARCHAR(3),
  IDEMPRESA INTEGER NOT NULL,
  DATA TIMESTAMP,
  constraint pk_estoque_pendente primary key (id)
);
create index ix_estoque_pendente_caixa on ESTOQUE_PENDENTE (CAIXA, IDEMPRESA);
create generator ESTOQUE_PENDENTE_ID;
