# (empty until its windows land)
