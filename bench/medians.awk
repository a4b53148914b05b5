# Reads lines "CASE FIGURE [NOTE]", one a run, sorted by case and then figure (sort -k1,1 -k2,2g);
# prints "CASE MEDIAN BEST [NOTE]" for each case. Shared by the side-by-side scripts.
$1 != name { flush(); name = $1; n = 0 }
{ values[++n] = $2; note = $3 }
END { flush() }
function flush() {
    if (n == 0)
        return
    median = n % 2 ? values[(n + 1) / 2] : (values[n / 2] + values[n / 2 + 1]) / 2
    print name, median, values[1], note
}
