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

-- The order a stock movement comes from (empty for a dispensing or a calibration), so that
-- each sale's movements can be found and counted.
alter table MOVIMENTO_EST add IDPEDIDO INTEGER;
create index ix_movimento_est_pedido on MOVIMENTO_EST (IDPEDIDO);
