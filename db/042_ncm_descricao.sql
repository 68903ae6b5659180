-- The description of an NCM code, as the IBPT table file brings it.
alter table NCM add DESCRICAO VARCHAR(2048);
