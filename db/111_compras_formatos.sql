-- The purchase's times, surcharge and other expenses, and the item's
-- surcharge, as the commerce module shows and edits them.
alter table COMPRAS add HORA_COMPRA TIME;
alter table COMPRAS add HORA_EMISSAO TIME;
alter table COMPRAS add ACRESCIMO DOUBLE PRECISION;
alter table COMPRAS add OUTRAS_DESPESAS DOUBLE PRECISION;
alter table COMPRAS_ITENS add ACRESCIMO DOUBLE PRECISION;

-- The restaurant's tables, by number, as the back office registers them.
create table MESAS (
  ID INTEGER NOT NULL,
  NUMERO_MESA VARCHAR(20) NOT NULL,
  DESCRICAO VARCHAR(50),
  ATIVO CHAR(1) DEFAULT 'S',
  constraint pk_mesas primary key (id)
);
create unique index ix_mesas_numero on MESAS (NUMERO_MESA);
create generator MESAS_ID;
