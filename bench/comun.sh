# Shared by the benchmark scripts (sourced, not run).

# The median of the numbers read, one per line.
mediana() { sort -g | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
