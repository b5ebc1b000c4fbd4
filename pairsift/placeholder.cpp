// Transaction search of pairsift (not yet built).
