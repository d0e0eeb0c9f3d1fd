// Stand-ins for model services whose owners have not landed yet (none at present).
