; counts
10 rem loop
20 for i = 1 to 3
30 print i ; the counter

40 next i
