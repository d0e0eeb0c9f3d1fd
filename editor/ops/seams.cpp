// Stand-ins for operations whose own code has not landed yet; each reports "not available".
